/*
 * Finds templates by name: added ones are scanned in order and the first match wins, then each
 * provider is asked in turn and its first non-null answer joins the list.
 */
#include "platform/scene/template.h"

namespace platform {

void Resources::Add(std::shared_ptr<const Template> original) {
    templates_.push_back(std::move(original));
}

void Resources::AddProvider(Provider provider) {
    providers_.push_back(std::move(provider));
}

std::shared_ptr<const Template> Resources::Load(const std::string& name) {
    for (const auto& t : templates_)
        if (t->name() == name) return t;
    for (const auto& provider : providers_)
        if (auto made = provider(name)) {
            templates_.push_back(made);
            return made;
        }
    return nullptr;
}

}  // namespace platform
