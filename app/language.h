#pragma once
// Language tables: every user text is a message key looked up in a language file. The key table is
// generated from app/message_keys.list; a language file supplies one text per key and is rejected as a
// whole when it lacks any.

#include "app/log.h"
#include "app/message_keys.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// A fixed, ordered list of key names; a key's position is its number.
class TKQMultiLanguageCodeTable {
public:
    explicit TKQMultiLanguageCodeTable(std::vector<std::string> names) : names_(std::move(names)) {}
    virtual ~TKQMultiLanguageCodeTable() = default;
    int Count() const { return static_cast<int>(names_.size()); }
    // Empty for an index outside 0..Count()-1.
    std::string NameOf(int index) const;
    // Exact, case-sensitive; -1 when absent.
    int IndexOf(const std::string& name) const;

private:
    std::vector<std::string> names_;
};

// The program's key table.
class TMainLanguageTable : public TKQMultiLanguageCodeTable {
public:
    TMainLanguageTable();
};

// What was loaded from one language file: its attributes and one text per key (empty = not supplied).
struct TKQMultiLanguageFile {
    std::string fileName, author, langName, hostName, langVersion, hostVersion;
    std::vector<std::string> strings;
    // Names of String elements that are no key of the table, and keys given more than once, as met.
    std::vector<std::string> unknownKeys, repeatedKeys;
    void Clear();
};

class TKQMultiLanguageManager {
public:
    virtual ~TKQMultiLanguageManager() = default;
    // Registers a table with an empty file record; returns the table number.
    int AddTable(std::unique_ptr<TKQMultiLanguageCodeTable> table);
    int TableCount() const { return static_cast<int>(pairs_.size()); }
    const TKQMultiLanguageCodeTable& Table(int n) const { return *pairs_.at(static_cast<size_t>(n)).table; }
    const TKQMultiLanguageFile& File(int n) const { return pairs_.at(static_cast<size_t>(n)).file; }

    // Clears the table's record and fills it from the file. `xmlError` receives the parser's code.
    virtual bool LoadLanguageFile(const std::string& fileName, int tableNo, int* xmlError = nullptr);
    // The text of a key; empty for -1, an unknown key or an empty slot.
    std::string TextOfKey(int key, int tableNo = 0) const;
    // Walks the slots in key order; appends the names of empty ones to `missing` when given (otherwise
    // stops at the first). True when every key has a text.
    static bool MissingKeys(const TKQMultiLanguageFile& file, const TKQMultiLanguageCodeTable& table,
                            std::vector<std::string>* missing);

protected:
    enum class TLoadResult { Ok, NotFound, ParseError, NoLanguageElement };
    TLoadResult ReadFile(const std::string& fileName, int tableNo, int* xmlError);
    TKQMultiLanguageFile& MutableFile(int n) { return pairs_.at(static_cast<size_t>(n)).file; }

private:
    struct TPair {
        std::unique_ptr<TKQMultiLanguageCodeTable> table;
        TKQMultiLanguageFile file;
    };
    std::vector<TPair> pairs_;
};

// The program's language manager: table 0 is the key table; loading logs every step; choosing a
// language follows the fallback chain preferred file, configured file, default "english.xml".
class TLanguageManager : public TKQMultiLanguageManager {
public:
    static constexpr const char* kHostName = "Quarvenith";
    static constexpr const char* kDefaultFile = "english.xml";

    // `languagesFolder` ends with "/"; the current-file accessors connect to the configuration (either
    // may be empty while there is none). Loading reports to `log`, which must outlive the manager.
    explicit TLanguageManager(std::string languagesFolder, TLog& log = Logger());
    void SetCurrentFileAccess(std::function<std::string()> get, std::function<void(const std::string&)> set);
    // Called after a language loaded, so everything shown takes the new texts.
    void AddReapplyHook(std::function<void()> hook) { reapply_.push_back(std::move(hook)); }

    bool LoadLanguageFile(const std::string& fileName, int tableNo, int* xmlError = nullptr) override;
    bool InitLanguage(const std::string& preferred);
    std::string DefaultFile() const { return folder_ + kDefaultFile; }
    const std::string& LanguagesFolder() const { return folder_; }

private:
    std::string folder_;
    TLog& log_;
    std::function<std::string()> getCurrent_;
    std::function<void(const std::string&)> setCurrent_;
    std::vector<std::function<void()>> reapply_;
};

// The global language manager; empty before start-up creates it and after shut-down frees it.
extern TLanguageManager* LanguageManager;

// The text of a key in the loaded language; empty while none is loaded.
std::string TextOfKey(TMsgKey key);
// Creates the global manager, installs the key-text lookup and chooses the language.
bool CreateLanguageManager(const std::string& languagesFolder, const std::string& preferred,
                           std::function<std::string()> getCurrent,
                           std::function<void(const std::string&)> setCurrent,
                           std::vector<std::function<void()>> reapply = {});
void FreeLanguageManager();

class TApplicationSpine;
// Start-up creates the language manager after the configuration (a failure is fatal); shut-down frees it.
// `preferred` gives the configured language file at start-up (may be empty).
void RegisterLanguageSteps(TApplicationSpine& spine, std::function<std::string()> getCurrent = {},
                           std::function<void(const std::string&)> setCurrent = {},
                           std::vector<std::function<void()>> reapply = {});

} // namespace qv
