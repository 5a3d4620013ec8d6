// The numbers panel's text, shared by the connect and the dispatcher's number assignment.
#include "link/LinkState.h"

namespace vaz {

std::string NumbersPanelText(const std::string& terminal, const std::string& printer) {
    return "Term: " + terminal + "   Imp: " + printer;
}

} // namespace vaz
