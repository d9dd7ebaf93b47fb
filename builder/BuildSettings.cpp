/*
 * Out-of-line parts of TKWLoomzBuilder: the project folder with a trailing slash ("" gives "/"),
 * and creation of its TWebFactory, which holds the builder itself, and its release.
 */
#include "builder/BuildSettings.h"

#include "builder/site/WebFactory.h"

namespace kl {

TKWLoomzBuilder::~TKWLoomzBuilder() = default;

std::string TKWLoomzBuilder::ProjectFolder() const {
    if (FProjectFolder.empty() || FProjectFolder.back() != '/') return FProjectFolder + "/";
    return FProjectFolder;
}

void TKWLoomzBuilder::CreateFactory() { FFactory = std::make_shared<TWebFactory>(*this); }

void TKWLoomzBuilder::ReleaseModel() {
    if (FFactory) FFactory->ReleaseModel();
}

}  // namespace kl
