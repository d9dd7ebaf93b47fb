#include "db/firebird/Status.h"

#include <algorithm>

#include "common/KestError.h"
#include "db/firebird/Internal.h"

namespace kl::fb {

using namespace Firebird;

TStatus::TStatus() : FStatus(Master()->getStatus()), FWrapper(FStatus) {}

TStatus::~TStatus() { FStatus->dispose(); }

std::string TStatus::Text() {
    char buffer[4096];
    const unsigned length = Master()->getUtilInterface()->formatStatus(buffer, sizeof buffer, FStatus);
    std::string text(buffer, std::min<size_t>(length, sizeof buffer));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text.empty() ? std::string("Firebird reported an error without a message") : text;
}

void TStatus::Check() {
    if (Failed()) {
        std::string text = Text();
        FWrapper.init();
        throw EKestError(text);
    }
}

}  // namespace kl::fb
