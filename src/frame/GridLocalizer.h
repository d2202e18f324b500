#pragma once

#include <QHash>
#include <QString>
#include <map>
#include <stdexcept>

namespace frame {

// A file that exists but cannot be read. The text names the file and the system's reason.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Translations of the grids' built-in texts (the captions the grid widgets write themselves, such
// as "Today" or "Group by"), read from an optional file beside the host's executable.
//
// File format (UTF-8, INI-like):
//
//   ; a comment          # also a comment
//   [0]                  a language section: a whole number, its index
//   GridGroupByBox=Arraste uma coluna aqui
//   [1]
//   GridGroupByBox=Drag a column here
//
// Sections are ordered by their index, whatever their order in the file; a section repeated adds
// to the first. Keys and section headers are trimmed; a value is everything after the first "=",
// trimmed, with the escapes \n, \t and \\. Blank lines, comments and lines that are neither a
// section nor key=value are skipped; keys before the first section are ignored.
class GridLocalizer {
  public:
    // Reads the file, replacing any texts read before; the translator stays as it was (active or
    // not) with no language selected. Raises FileError when the file cannot be opened or read.
    void load(const QString& path);

    int languageCount() const { return static_cast<int>(languages_.size()); }
    // Selects the language at `index` (0-based position among the file's sections), clamped to the
    // last one; no effect when the file held no language.
    void selectLanguage(int index);
    int selectedLanguage() const { return selected_; }  // -1 when none

    bool active() const { return active_; }
    void setActive(bool on) { active_ = on; }

    // The translated text of `key` in the selected language when active; `builtIn` otherwise.
    QString text(const QString& key, const QString& builtIn) const;

  private:
    std::map<int, QHash<QString, QString>> languages_;  // section index -> texts
    int selected_ = -1;
    bool active_ = false;
};

}  // namespace frame
