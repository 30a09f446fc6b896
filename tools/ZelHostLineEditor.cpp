#include "ZelHostLineEditor.hpp"

#include <system_error>

#include "ZelHostOptions.hpp"

#ifdef ZELISR_HOST_LINE_EDITOR
#include <histedit.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <streambuf>
#include <utility>

#include "ZelHostCommands.hpp"
#include "ZelHostCompletion.hpp"
#include "ZelHostTokenizer.hpp"
#endif

std::filesystem::path zelHostHistoryPath(const ZelHostOptions& options, const char* home) {
    if (options.noHistory) return {};
    if (!options.historyFile.empty()) return std::filesystem::u8path(options.historyFile);
    if (home == nullptr || *home == '\0') return {};
    return std::filesystem::path(home) / ".zelisr_history";
}

#ifndef ZELISR_HOST_LINE_EDITOR

std::unique_ptr<std::istream> zelHostOpenLineEditor(ZelHostCompleter&, const ZelHostLineEditorOptions&,
                                                    std::ostream&) {
    return nullptr;
}

#else

namespace {

// libedit reads and shows characters as the C library's character type says: without a UTF-8
// one it drops every byte that is not ASCII. Commands are UTF-8 whatever the environment's
// locale is. The locale is this thread's alone (uselocale): the JVM's threads keep theirs.
class Utf8CharacterType {
public:
    Utf8CharacterType() {
        iLocale = newlocale(LC_CTYPE_MASK, "", nullptr);
        if (iLocale != nullptr && std::strcmp(nl_langinfo_l(CODESET, iLocale), "UTF-8") != 0) {
            freelocale(iLocale);
            iLocale = nullptr;
        }
        if (iLocale == nullptr) iLocale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        if (iLocale != nullptr) iPrevious = uselocale(iLocale);
    }
    Utf8CharacterType(const Utf8CharacterType&) = delete;
    Utf8CharacterType& operator=(const Utf8CharacterType&) = delete;
    ~Utf8CharacterType() {
        if (iLocale == nullptr) return;
        uselocale(iPrevious);
        freelocale(iLocale);
    }

private:
    locale_t iLocale = nullptr;
    locale_t iPrevious = nullptr;
};

// A line whose command carries settings that can be credentials.
bool carriesSecrets(const std::string& line) {
    return zelHostCarriesSecrets(line.substr(0, line.find_first_of(" \t")));
}

std::string reasonOf(int error) {
    return error != 0 ? std::generic_category().message(error) : std::string("unknown error");
}

struct EditLineDeleter {
    void operator()(EditLine* editLine) const { el_end(editLine); }
};
struct HistoryDeleter {
    void operator()(History* history) const { history_end(history); }
};

class LineEditorBuffer : public std::streambuf {
public:
    LineEditorBuffer(ZelHostCompleter& completer, ZelHostLineEditorOptions options, std::ostream& diagnostics)
        : iCompleter(completer), iOptions(std::move(options)), iDiagnostics(diagnostics) {
        iEditLine.reset(el_init("zelisr-host", stdin, stdout, stderr));
        if (!usable()) return;
        HistEvent event;
        history(iHistory.get(), &event, H_SETSIZE, static_cast<int>(iOptions.historySize));
        history(iHistory.get(), &event, H_SETUNIQUE, 1);
        history(iLineHistory.get(), &event, H_SETSIZE, 1);
        if (!iOptions.historyFile.empty()) openHistoryFile();

        EditLine* editLine = iEditLine.get();
        el_set(editLine, EL_CLIENTDATA, static_cast<void*>(this));
        el_set(editLine, EL_EDITOR, "emacs");
        // Restores the terminal before a signal ends the program, and follows a resized window.
        el_set(editLine, EL_SIGNAL, 1);
        el_set(editLine, EL_PROMPT, &LineEditorBuffer::prompt);
        el_set(editLine, EL_HIST, history, iHistory.get());
        // The wide form keeps these strings as they are: the narrow one copies them and never
        // frees the copies.
        el_wset(editLine, EL_ADDFN, L"zelisr-complete", L"complete the word at the cursor",
                &LineEditorBuffer::tab);
        el_set(editLine, EL_BIND, "^I", "zelisr-complete", nullptr);
        el_set(editLine, EL_BIND, "^R", "em-inc-search-prev", nullptr);
    }

    LineEditorBuffer(const LineEditorBuffer&) = delete;
    LineEditorBuffer& operator=(const LineEditorBuffer&) = delete;
    ~LineEditorBuffer() override = default;

    // False when libedit could not be set up: the terminal is then read without it.
    bool usable() const { return iEditLine && iHistory && iLineHistory; }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (iEnd) return traits_type::eof();
        int count = 0;
        const char* text = el_gets(iEditLine.get(), &count);
        if (text == nullptr || count <= 0) {
            // Ctrl-D on an empty line, or a terminal that has gone: the next prompt of the shell
            // starts on a line of its own.
            iEnd = true;
            std::fputc('\n', stdout);
            std::fflush(stdout);
            return traits_type::eof();
        }
        iLine.assign(text, static_cast<std::size_t>(count));
        if (iLine.back() == '\n') iLine.pop_back();
        record(iLine);
        iLine += '\n';
        setg(iLine.data(), iLine.data(), iLine.data() + iLine.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    static LineEditorBuffer& owner(EditLine* editLine) {
        void* data = nullptr;
        el_get(editLine, EL_CLIENTDATA, &data);
        return *static_cast<LineEditorBuffer*>(data);
    }

    static char* prompt(EditLine* editLine) { return owner(editLine).iOptions.prompt.data(); }

    // Tab. Nothing may be thrown into libedit: whatever goes wrong just rings the bell.
    static unsigned char tab(EditLine* editLine, int /*key*/) {
        try {
            return owner(editLine).complete();
        } catch (...) {
            return CC_ERROR;
        }
    }

    unsigned char complete() {
        EditLine* editLine = iEditLine.get();
        const LineInfo* info = el_line(editLine);
        const std::string text(info->buffer, static_cast<std::size_t>(info->cursor - info->buffer));
        const ZelHostCompletionResult result = iCompleter.complete(text);
        const std::string word = text.substr(result.wordStart);
        if (result.replacement != word) {
            if (result.replacement.compare(0, word.size(), word) != 0) {
                // el_deletestr counts characters, not bytes.
                int characters = 0;
                for (const char c : word)
                    characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
                el_deletestr(editLine, characters);
                el_insertstr(editLine, result.replacement.c_str());
            } else {
                el_insertstr(editLine, result.replacement.c_str() + word.size());
            }
            return CC_REFRESH;
        }
        if (result.candidates.size() < 2) return CC_ERROR;
        // The candidates under the line, which is then drawn again below them.
        int columns = 0;
        if (el_get(editLine, EL_GETTC, "co", &columns) != 0 || columns < 2) columns = 80;
        const std::string list = "\n" + zelHostFormatCandidates(result.candidates, result.omitted,
                                                                static_cast<std::size_t>(columns - 1));
        std::fputs(list.c_str(), stdout);
        std::fflush(stdout);
        return CC_REDISPLAY;
    }

    // Reads the history file and makes sure that lines can be appended to it, readable by its
    // owner alone. Either failing is said once, and the file is then left alone.
    void openHistoryFile() {
        const std::filesystem::path& path = iOptions.historyFile;
        HistEvent event;
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(path, error);
        const bool regular = std::filesystem::is_regular_file(status);
        if (regular && std::filesystem::file_size(path, error) > 0 && !error) {
            errno = 0;
            if (!std::ifstream(path)) return historyFailure("read", reasonOf(errno));
            const int loaded = history(iHistory.get(), &event, H_LOAD, path.c_str());
            if (loaded < 0) return historyFailure("read", "it is not a history file");
            // Cut back to the lines kept, so that the file does not grow without end.
            if (static_cast<std::size_t>(loaded) > iOptions.historySize)
                history(iHistory.get(), &event, H_SAVE, path.c_str());
            for (int more = history(iHistory.get(), &event, H_LAST); more != -1;
                 more = history(iHistory.get(), &event, H_PREV)) {
                iCompleter.noteLine(event.str);
                iPrevious = event.str;
            }
        }
        errno = 0;
        if (!std::ofstream(path, std::ios::app)) return historyFailure("write", reasonOf(errno));
        // A link to /dev/null, say, stays as it is.
        if (regular || !std::filesystem::exists(status)) {
            std::filesystem::permissions(
                path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                std::filesystem::perm_options::replace, error);
        }
        iFileUsable = true;
    }

    void historyFailure(const char* action, const std::string& reason) {
        iDiagnostics << "zelisr-host: cannot " << action << " history file '"
                     << iOptions.historyFile.u8string() << "': " << reason
                     << "; the history is kept for this run only\n";
        iFileUsable = false;
    }

    // A line typed enters the history and the completer's notes, and is appended to the file.
    void record(const std::string& line) {
        const std::string entry = zelHostTrim(line);
        if (entry.empty() || entry == iPrevious) return;
        iPrevious = entry;
        HistEvent event;
        history(iHistory.get(), &event, H_ENTER, entry.c_str());
        iCompleter.noteLine(entry);
        if (iFileUsable && !carriesSecrets(entry)) append(entry);
    }

    void append(const std::string& entry) {
        HistEvent event;
        history(iLineHistory.get(), &event, H_CLEAR);
        history(iLineHistory.get(), &event, H_ENTER, entry.c_str());
        errno = 0;
        std::FILE* file = std::fopen(iOptions.historyFile.c_str(), "a");
        if (file == nullptr) return historyFailure("write", reasonOf(errno));
        // libedit writes its header first when the file is empty, and makes the file its owner's.
        const bool written = history(iLineHistory.get(), &event, H_SAVE_FP, file) >= 0;
        const int error = errno;
        if (std::fclose(file) != 0 || !written) historyFailure("write", reasonOf(errno != 0 ? errno : error));
    }

    // Before libedit is set up, which reads the character type then, and after it is gone.
    Utf8CharacterType iCharacterType;
    ZelHostCompleter& iCompleter;
    ZelHostLineEditorOptions iOptions;
    std::ostream& iDiagnostics;
    std::unique_ptr<History, HistoryDeleter> iHistory{history_init()};
    // One line at a time, for appending it to the file in libedit's format.
    std::unique_ptr<History, HistoryDeleter> iLineHistory{history_init()};
    std::unique_ptr<EditLine, EditLineDeleter> iEditLine;
    bool iFileUsable = false;
    bool iEnd = false;
    std::string iPrevious;
    std::string iLine;
};

// The buffer is a base, so that it is built before the stream that reads it.
struct LineEditorBufferHolder {
    LineEditorBuffer iBuffer;
};

class LineEditorStream : private LineEditorBufferHolder, public std::istream {
public:
    LineEditorStream(ZelHostCompleter& completer, const ZelHostLineEditorOptions& options,
                     std::ostream& diagnostics)
        : LineEditorBufferHolder{LineEditorBuffer(completer, options, diagnostics)}, std::istream(&iBuffer) {}
    bool usable() const { return iBuffer.usable(); }
};

}  // namespace

std::unique_ptr<std::istream> zelHostOpenLineEditor(ZelHostCompleter& completer,
                                                    const ZelHostLineEditorOptions& options,
                                                    std::ostream& diagnostics) {
    auto stream = std::make_unique<LineEditorStream>(completer, options, diagnostics);
    if (!stream->usable()) return nullptr;
    return stream;
}

#endif
