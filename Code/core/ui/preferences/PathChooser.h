#pragma once
#include "CheckedField.h"

#include <QWidget>

class QPushButton;

// A checked path field with a "Choose…" button that opens a file or folder chooser.
class PathChooser final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PathChooser)
public:
    enum class Kind
    {
        File,
        Folder
    };

    PathChooser(const QString &key, FieldChecks::Check check, Kind kind, QWidget *parent = nullptr);

    PathChooser(StringKey key, FieldChecks::Check check, Kind kind, QWidget *parent = nullptr)
        : PathChooser(key.string(), std::move(check), kind, parent)
    {}

    CheckedField *field() const { return pathField; }
    QPushButton *chooseButton() const { return button; }
    // Name filters of the file chooser ("Pictures (*.jpg *.jpeg)").
    void setFilter(const QString &filter) { nameFilter = filter; }
    // What the button chooses, for its tool tip, its accessible name and the chooser's title.
    void setChooserName(const QString &name);
    // Puts a chosen path in the field and stores it as if typed.
    void choose(const QString &path);

private:
    void openChooser();

    CheckedField *pathField = nullptr;   // children
    QPushButton *button = nullptr;
    Kind chooserKind;
    QString nameFilter;
};
