#pragma once
// A store laid over another: reads find what was written here, else the other store's value; writes
// stay here, in memory. A run that plays on saved progress without saving anything (a level asked for
// on the command line or in the page's address) plays on one of these.

#include <map>
#include <string>

#include "platform/prefs/prefs_store.h"

namespace platform {

class OverlayPrefsStore final : public PrefsStore {
public:
    // `saved` must outlive this store; nothing is ever written into it.
    explicit OverlayPrefsStore(const PrefsStore& saved) : saved_(saved) {}

protected:
    std::optional<PrefsValue> Read(std::string_view key) const override;
    void Write(std::string_view key, PrefsValue value) override;

private:
    const PrefsStore& saved_;
    std::map<std::string, PrefsValue, std::less<>> written_;
};

}  // namespace platform
