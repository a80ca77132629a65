#pragma once
#include <string>
#include <vector>

namespace tess {

// The part of a list box that the model reader fills: the desktop program adapts its Qt lists to
// this, the command line and the tests use StringListBox.
class IListBox {
public:
    virtual ~IListBox() = default;
    virtual void resetContent() = 0;
    virtual void addString(const std::string& text) = 0;
};

class StringListBox final : public IListBox {
public:
    void resetContent() override { rows.clear(); }
    void addString(const std::string& text) override { rows.push_back(text); }
    std::vector<std::string> rows;
};

}  // namespace tess
