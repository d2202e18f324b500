#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace ui {

// A component that shows texts in the dispatcher's active language (a window's translation
// component): told whenever the active language is set.
class LanguageClient {
  public:
    virtual ~LanguageClient() = default;
    virtual void languageChanged(int language) = 0;
};

// The numbered user-interface languages (1-based) and the one active among them. Setting the active
// language tells every registered client; the host chooses it once per session hand-over.
class LanguageDispatcher {
  public:
    // names[0] is language 1. `active` must be one of them.
    explicit LanguageDispatcher(QStringList names, int active = 1);
    ~LanguageDispatcher() = default;
    LanguageDispatcher(const LanguageDispatcher&) = delete;
    LanguageDispatcher& operator=(const LanguageDispatcher&) = delete;

    int languageCount() const { return static_cast<int>(names_.size()); }
    // The name of language `language` (1-based); std::out_of_range outside 1..languageCount().
    QString languageName(int language) const;

    int activeLanguage() const { return active_; }
    // Makes `language` the active one and tells every registered client, also when it was active
    // already (a client registered meanwhile must not miss it). A language outside
    // 1..languageCount() raises std::out_of_range and changes nothing.
    void setActiveLanguage(int language);

    // Registering twice keeps one registration. Registration does not notify: a client reads
    // activeLanguage() when it starts.
    void registerClient(LanguageClient* client);
    void unregisterClient(LanguageClient* client);
    bool isRegistered(const LanguageClient* client) const;
    int clientCount() const { return static_cast<int>(clients_.size()); }

  private:
    void checkLanguage(int language) const;

    QStringList names_;
    int active_ = 1;
    std::vector<LanguageClient*> clients_;
};

}  // namespace ui
