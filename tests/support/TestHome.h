#pragma once

#include <string>

// A temporary home folder for the lifetime of the object: HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and
// XDG_DOCUMENTS_DIR point into it, and it is deleted afterwards. Restores the previous values.
class TestHome
{
public:
    enum class Name
    {
        text,
        notText // the folder's name holds a Latin-1 byte, as an old account's home may
    };

    explicit TestHome (Name name = Name::text);
    ~TestHome();

    TestHome (const TestHome&) = delete;
    TestHome& operator= (const TestHome&) = delete;

    // The home's path as the system's bytes.
    const std::string& path() const noexcept { return root; }

private:
    struct Saved
    {
        std::string name;
        bool wasSet;
        std::string value;
    };

    std::string root;
    Saved saved[4];
};
