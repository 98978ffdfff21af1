/*
 * Finds templates by name: the added ones first, then those a provider made that are still alive,
 * and only then the providers, whose result is remembered weakly in made_ and strongly in
 * lastMade_.
 */
#include "platform/scene/template.h"

#include <algorithm>

namespace platform {

void Resources::Add(std::shared_ptr<const Template> original) {
    templates_.push_back(std::move(original));
}

void Resources::AddProvider(Provider provider) {
    providers_.push_back(std::move(provider));
}

std::shared_ptr<const Template> Resources::Kept(const std::string& name) {
    for (const auto& t : templates_)
        if (t->name() == name) return t;
    std::shared_ptr<const Template> found;
    // The search also drops expired entries, so it visits the whole list even after a match.
    std::erase_if(made_, [&](const std::weak_ptr<const Template>& weak) {
        std::shared_ptr<const Template> t = weak.lock();
        if (t && !found && t->name() == name) found = t;
        return !t;
    });
    return found;
}

std::shared_ptr<const Template> Resources::Load(const std::string& name) {
    if (auto kept = Kept(name)) {
        // An added template leaves lastMade_ alone, as templates_ already holds it.
        if (std::find(templates_.begin(), templates_.end(), kept) == templates_.end()) lastMade_ = kept;
        return kept;
    }
    for (const auto& provider : providers_)
        if (auto made = provider(name)) {
            made_.push_back(made);
            lastMade_ = made;
            return made;
        }
    return nullptr;
}

}  // namespace platform
