#pragma once
// Lets the model reader fill a Qt list through the core's list interface. Rows the program adds or
// removes raise no selection-change notification, as only the user's own changes should.
#include <QListWidget>
#include <QSignalBlocker>

#include "app/list_box.h"

namespace tess::app {

class QtListBox final : public IListBox {
public:
    explicit QtListBox(QListWidget* list = nullptr) : list_(list) {}
    void attach(QListWidget* list) { list_ = list; }
    QListWidget* widget() const { return list_; }

    void resetContent() override {
        const QSignalBlocker quiet(list_);
        list_->clear();
    }
    void addString(const std::string& text) override {
        const QSignalBlocker quiet(list_);
        // Names are single-byte text from the file; Latin-1 shows every byte as some character.
        list_->addItem(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    }

private:
    QListWidget* list_;
};

}  // namespace tess::app
