// Keeps the host library non-empty until the host sessions exist.
