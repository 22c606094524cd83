// Until the generator exists, the attribute refuses every item with an
// error rather than passing it through: a silent success would leave users
// without the companion type and with a confusing error somewhere else.
#include "make_varule.h"

#include "../syntax/error.h"

namespace make_varule {

syntax::TokenStream make_varule_impl(syntax::Token /*ule_name*/, syntax::Item input) {
    return syntax::render(
        syntax::error_at(input.span(), "#[make_varule] is not available yet in this version of tessom-derive"));
}

}  // namespace make_varule
