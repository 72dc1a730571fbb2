#pragma once

#include <memory>

namespace platform {

// The programs keep no settings, yet Qt's file dialog reads its last folder and layout from the user's settings
// when it is made and writes them back when it goes. While one of these lives, a file dialog made after it
// starts from nothing that an earlier run (of these programs or another) left, and once it is gone the user's
// settings are as they were before.
class DialogSettingsShield
{
public:
    DialogSettingsShield();
    ~DialogSettingsShield();
    DialogSettingsShield(const DialogSettingsShield &) = delete;
    DialogSettingsShield &operator=(const DialogSettingsShield &) = delete;

private:
    struct Kept; // what the system's form puts back
    std::unique_ptr<Kept> m_kept;
};

} // namespace platform
