#pragma once

#include <string>

// A temporary home folder for the lifetime of the object: HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and
// XDG_DOCUMENTS_DIR point into it, and it is deleted afterwards. Restores the previous values.
class TestHome
{
public:
    TestHome();
    ~TestHome();

    TestHome (const TestHome&) = delete;
    TestHome& operator= (const TestHome&) = delete;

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
