// Test support: recording front end and helpers shared by the test programs.
