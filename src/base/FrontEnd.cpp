// The general error handler shared by the record drain and the window's event handlers.
#include "base/FrontEnd.h"

#include <exception>

namespace vaz {

void RunGuarded(FrontEnd& fe, const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        fe.ShowBox(BoxKind::Error, e.what());
    } catch (...) {
        fe.ShowBox(BoxKind::Error, "Erro desconhecido !!!");
    }
}

} // namespace vaz
