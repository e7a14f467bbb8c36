/*
 * Loads language files into per-table string arrays indexed by key, and serves texts from them.
 * ReadFile parses a file into its table's file record. TLanguageManager::LoadLanguageFile adds
 * logging plus host-name and completeness checks, and clears the record on any failure.
 * InitLanguage tries the preferred file, then the current one, then the default; on success it
 * stores the loaded name and runs the re-apply hooks. CreateLanguageManager builds the global
 * manager and installs a key-text lookup over table 0. FreeLanguageManager removes that lookup
 * before deleting the manager.
 */
#include "app/language.h"

#include "app/key_text.h"
#include "app/log.h"
#include "app/paths.h"
#include "app/startup.h"
#include "foundation/xml_document.h"

#include <filesystem>

namespace qv {

TLanguageManager* LanguageManager = nullptr;

// Out-of-range indexes, negative ones included, give an empty string.
std::string TKQMultiLanguageCodeTable::NameOf(int index) const {
    return index >= 0 && index < Count() ? names_[static_cast<size_t>(index)] : std::string();
}

// A linear search: the first equal name wins, and -1 means the name is unknown.
int TKQMultiLanguageCodeTable::IndexOf(const std::string& name) const {
    for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return static_cast<int>(i);
    return -1;
}

TMainLanguageTable::TMainLanguageTable()
    : TKQMultiLanguageCodeTable(
          std::vector<std::string>(std::begin(kMessageKeyNames), std::end(kMessageKeyNames))) {}

void TKQMultiLanguageFile::Clear() {
    fileName.clear();
    author.clear();
    langName.clear();
    hostName.clear();
    langVersion.clear();
    hostVersion.clear();
    strings.clear();
    unknownKeys.clear();
    repeatedKeys.clear();
}

// The returned index stays the table's number for the manager's life; the paired file record
// starts empty.
int TKQMultiLanguageManager::AddTable(std::unique_ptr<TKQMultiLanguageCodeTable> table) {
    pairs_.push_back({std::move(table), {}});
    return static_cast<int>(pairs_.size()) - 1;
}

TKQMultiLanguageManager::TLoadResult TKQMultiLanguageManager::ReadFile(const std::string& fileName,
                                                                       int tableNo, int* xmlError) {
    TKQMultiLanguageFile& file = MutableFile(tableNo);
    const TKQMultiLanguageCodeTable& table = Table(tableNo);
    // Clearing first means every early return leaves an empty record.
    file.Clear();
    // xmlError stays 0 when the file is missing, because no parse ran.
    if (xmlError) *xmlError = 0;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec)) return TLoadResult::NotFound;
    TKQXMLDoc doc;
    const int code = doc.LoadFromFile(fileName);
    if (xmlError) *xmlError = code;
    if (code != kXmlOk) return TLoadResult::ParseError;
    const TKQXMLElement* language = doc.FindChild("Language");
    if (!language) return TLoadResult::NoLanguageElement;
    // One empty slot per key is made only after the Language element is found, so keys given no
    // String stay empty and MissingKeys finds them.
    file.strings.assign(static_cast<size_t>(table.Count()), std::string());
    file.author = language->GetAttribute("author");
    file.langName = language->GetAttribute("langName");
    file.hostName = language->GetAttribute("hostName");
    file.langVersion = language->GetAttribute("langVersion");
    file.hostVersion = language->GetAttribute("hostVersion");
    if (const TKQXMLElement* strings = language->FindChild("Strings")) {
        // At most as many String elements are read as the table has keys; a later one wins.
        int read = 0;
        std::vector<bool> given(static_cast<size_t>(table.Count()), false);
        // read counts every String element, unknown names included. For example, with 3 keys and 4
        // Strings the fourth is never examined, so an unknown name can push out a real key.
        for (const TKQXMLElement* s = strings->FirstChild(); s && read < table.Count(); s = s->Next()) {
            if (s->Name() != "String") continue;
            ++read;
            const std::string name(s->GetAttribute("name"));
            const int key = table.IndexOf(name);
            if (key < 0) {
                file.unknownKeys.push_back(name);
                continue;
            }
            // A repeated key is recorded but still overwrites the text, so the last String for a
            // key is kept.
            if (given[static_cast<size_t>(key)]) file.repeatedKeys.push_back(name);
            given[static_cast<size_t>(key)] = true;
            file.strings[static_cast<size_t>(key)] = s->Text();
        }
    }
    // The name is set only on success; InitLanguage stores it as the current file.
    file.fileName = fileName;
    return TLoadResult::Ok;
}

// This overload has no logging or host check; any result other than Ok leaves the record empty.
bool TKQMultiLanguageManager::LoadLanguageFile(const std::string& fileName, int tableNo, int* xmlError) {
    if (ReadFile(fileName, tableNo, xmlError) == TLoadResult::Ok) return true;
    MutableFile(tableNo).Clear();
    return false;
}

// A negative key (such as IndexOf's -1), an unknown table or a key beyond the loaded array gives
// empty text.
std::string TKQMultiLanguageManager::TextOfKey(int key, int tableNo) const {
    if (key < 0 || tableNo < 0 || tableNo >= TableCount()) return {};
    const auto& strings = File(tableNo).strings;
    return key < static_cast<int>(strings.size()) ? strings[static_cast<size_t>(key)] : std::string();
}

// An empty text counts as missing even when the file gave it. Without a missing list, the check
// stops at the first gap.
bool TKQMultiLanguageManager::MissingKeys(const TKQMultiLanguageFile& file,
                                          const TKQMultiLanguageCodeTable& table,
                                          std::vector<std::string>* missing) {
    bool complete = true;
    for (int i = 0; i < table.Count(); ++i) {
        const bool empty =
            i >= static_cast<int>(file.strings.size()) || file.strings[static_cast<size_t>(i)].empty();
        if (!empty) continue;
        complete = false;
        if (!missing) break;
        missing->push_back(table.NameOf(i));
    }
    return complete;
}

TLanguageManager::TLanguageManager(std::string languagesFolder, TLog& log)
    : folder_(std::move(languagesFolder)), log_(log) {
    // Ensures a trailing slash unless the folder is empty, e.g. "lang" becomes "lang/".
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
    // Table 0 is the main message table, which InitLanguage and the key-text lookup use.
    AddTable(std::make_unique<TMainLanguageTable>());
}

void TLanguageManager::SetCurrentFileAccess(std::function<std::string()> get,
                                            std::function<void(const std::string&)> set) {
    getCurrent_ = std::move(get);
    setCurrent_ = std::move(set);
}

bool TLanguageManager::LoadLanguageFile(const std::string& fileName, int tableNo, int* xmlError) {
    TLog& log = log_;
    log.AddFmt(llInfo, "Loading languagefile \"%1\".", liOpen, {fileName});
    int code = 0;
    const TLoadResult r = ReadFile(fileName, tableNo, &code);
    if (xmlError) *xmlError = code;
    bool ok = r == TLoadResult::Ok;
    if (r == TLoadResult::ParseError) log.AddFmt(llError, "XML Error \"%1\".", liNone, {XmlErrorText(code)});
    if (ok) {
        const TKQMultiLanguageFile& file = File(tableNo);
        std::vector<std::string> missing;
        // The host is checked before completeness, so a file for another application is rejected
        // without key warnings.
        if (file.hostName != kHostName) {
            log.AddFmt(llError, "Languagefile is for a different application (\"%1\").", liNone,
                       {file.hostName});
            ok = false;
        } else if (!MissingKeys(file, Table(tableNo), &missing)) {
            // Unknown and repeated keys take the places of real ones: name them, not only the keys that
            // were left out because of them.
            for (const std::string& key : file.unknownKeys)
                log.AddFmt(llWarning, "Languagefile has a string for the unknown key \"%1\".", liNone, {key});
            for (const std::string& key : file.repeatedKeys)
                log.AddFmt(llWarning, "Languagefile has more than one string for \"%1\".", liNone, {key});
            for (const std::string& key : missing)
                log.AddFmt(llWarning, "Languagefile misses string for \"%1\".", liNone, {key});
            log.Add(llError, "Languagefile is incomplete, it might be an old version.");
            ok = false;
        }
    }
    // Clearing on any failure makes TextOfKey return empty text, so callers use their fallbacks.
    if (!ok) MutableFile(tableNo).Clear();
    log.DoneOrFailed(ok);
    return ok;
}

bool TLanguageManager::InitLanguage(const std::string& preferred) {
    log_.Add(llInfo, "Initializing language", liOpen);
    // Read before any load, so it still names the last file that was stored as current.
    const std::string current = getCurrent_ ? getCurrent_() : std::string();
    bool ok = !preferred.empty() && LoadLanguageFile(preferred, 0);
    // The current file is tried only when it differs from the preferred one, so the same file is
    // not loaded twice.
    if (!ok && !current.empty() && current != preferred) ok = LoadLanguageFile(current, 0);
    const std::string fallback = DefaultFile();
    // The default is tried only if it is neither of the files already tried. For example, with no
    // preferred file and the default as current, nothing more is tried.
    if (!ok && fallback != current && fallback != preferred) {
        log_.Add(llWarning, "Could not load preferred language, trying default");
        ok = LoadLanguageFile(fallback, 0);
    }
    // The current file is stored and the hooks run only when some file loaded.
    if (ok) {
        if (setCurrent_) setCurrent_(File(0).fileName);
        for (const auto& hook : reapply_)
            hook();
    }
    log_.DoneOrFailed(ok);
    return ok;
}

std::string TextOfKey(TMsgKey key) {
    // Empty text before the manager exists or after it is freed.
    return LanguageManager ? LanguageManager->TextOfKey(key) : std::string();
}

bool CreateLanguageManager(const std::string& languagesFolder, const std::string& preferred,
                           std::function<std::string()> getCurrent,
                           std::function<void(const std::string&)> setCurrent,
                           std::vector<std::function<void()>> reapply) {
    delete LanguageManager;
    LanguageManager = new TLanguageManager(languagesFolder);
    LanguageManager->SetCurrentFileAccess(std::move(getCurrent), std::move(setCurrent));
    // Hooks first: the first load must already re-apply texts.
    for (auto& hook : reapply) LanguageManager->AddReapplyHook(std::move(hook));
    // The lookup reads the global pointer on each call, so it follows a replaced manager and
    // returns empty text once the manager is gone.
    SetKeyTextLookup([](const std::string& name) {
        if (!LanguageManager) return std::string();
        return LanguageManager->TextOfKey(LanguageManager->Table(0).IndexOf(name));
    });
    return LanguageManager->InitLanguage(preferred);
}

void FreeLanguageManager() {
    // The lookup is removed before the delete, so no text request reaches a freed manager.
    SetKeyTextLookup({});
    delete LanguageManager;
    LanguageManager = nullptr;
}

void RegisterLanguageSteps(TApplicationSpine& spine, std::function<std::string()> getCurrent,
                           std::function<void(const std::string&)> setCurrent,
                           std::vector<std::function<void()>> reapply) {
    spine.SetStep(TStartStep::CreateLanguage, [getCurrent, setCurrent, reapply] {
        // No preferred file is passed, so start-up begins with the current file that getCurrent
        // gives.
        return CreateLanguageManager(ProgramFolder() + "languages/", {}, getCurrent, setCurrent, reapply);
    });
    spine.SetStep(TFreeStep::Language, [] { FreeLanguageManager(); });
}

} // namespace qv
