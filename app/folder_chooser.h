#pragma once
// Choosing a folder (the LDraw library, default folders). The Qt dialog lives in ui/; tests and qvx
// use the scripted chooser.

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv {

class IFolderChooser {
public:
    virtual ~IFolderChooser() = default;
    // Shows the chooser titled `title`, starting in `startFolder`; false when the user cancelled.
    virtual bool Choose(const std::string& title, const std::string& startFolder, std::string& folder) = 0;
};

class TScriptedFolderChooser : public IFolderChooser {
public:
    struct TShown {
        std::string title, startFolder;
    };
    // Queues the next answer: a folder, or a cancel.
    void Answer(const std::string& folder) { answers_.push_back(folder); }
    void Cancel() { answers_.push_back(std::nullopt); }
    bool Choose(const std::string& title, const std::string& startFolder, std::string& folder) override {
        if (answers_.empty()) throw std::logic_error("unscripted folder chooser \"" + title + "\"");
        shown_.push_back({title, startFolder});
        std::optional<std::string> a = answers_.front();
        answers_.pop_front();
        if (!a) return false;
        folder = *a;
        return true;
    }
    const std::vector<TShown>& Shown() const { return shown_; }
    size_t UnusedAnswers() const { return answers_.size(); }

private:
    std::deque<std::optional<std::string>> answers_;
    std::vector<TShown> shown_;
};

} // namespace qv
