/*
 * Builds the text of a Procomm script and writes it into the Procomm directory. GenerateScript
 * chooses the source: without a template, BuiltInScriptText picks the lines of a fixed table that
 * suit the configured kind and fills in their values; with one, ExpandTemplate reads it line by
 * line and replaces its placeholders. Both ways take their dialect from DialectOf and their target
 * from ScriptPath. The text is complete in memory before writeWhole is called, so a template that
 * cannot be read leaves an existing script untouched.
 */
#include "procomm/script.h"

#include <array>
#include <cctype>

#include "console/catalogue.h"
#include "console/helpers.h"
#include "host/dos_fs.h"
#include "host/machine.h"
#include "procomm/replace.h"
#include "services/files.h"
#include "services/text.h"

namespace procomm {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Indexed by procommKind, so the rows must stay in the order of the kinds.
constexpr std::array<Dialect, 3> kDialects = {{
    {"mmm34.cmd", " 500", "^M", false},      // KindProcomm
    {"mmm34.asp", " FOREVER", "^M", false},  // KindPlus
    {"mmm34.asp", " FOREVER", "^M", true},   // KindPlusProc
}};

// The built-in script. In the patterns a $ and a letter stand for a value:
// $E dialing entry, $A account, $P password, $L log file, $I issues, $F
// frequency, $S start date, $T end date, $M line-end marker, $W wait suffix.
enum class Kinds { All, Plus, Old, ProcOnly };
struct ScriptLine {
    Kinds when;
    std::string_view pattern;
};
// The order is the dialogue with the service: a reply follows the prompt it answers, and LOG OPEN
// comes after the login. Of these 31 lines, 30 go out for KindPlusProc and 28 for the other kinds,
// since just one of the two waits after the password applies.
constexpr ScriptLine kBuiltIn[] = {
    {Kinds::ProcOnly, "proc main"},
    {Kinds::All, "DIAL \"$E\""},
    {Kinds::All, "TRANSMIT \"^C\""},
    {Kinds::All, "PAUSE 1"},
    {Kinds::All, "WAITFOR \"ID:\""},
    {Kinds::All, "TRANSMIT \"$A$M\""},
    {Kinds::All, "WAITFOR \"ord:\""},
    {Kinds::All, "TRANSMIT \"$P$M\""},
    {Kinds::Plus, "WAITFOR \"!\"$W"},
    {Kinds::Old, "WAITFOR \"!!\"$W"},
    {Kinds::All, "TRANSMIT \"GO MMM-34$M\""},
    {Kinds::All, "LOG OPEN \"$L\""},
    {Kinds::All, "WAITFOR \"Issue:\"$W"},
    {Kinds::All, "TRANSMIT \"/s$M\""},
    {Kinds::All, "WAITFOR \"Issue:\"$W"},
    {Kinds::All, "TRANSMIT \"$I$M\""},
    {Kinds::All, "WAITFOR \"onthly? :\""},
    {Kinds::All, "TRANSMIT \"$F$M\""},
    {Kinds::All, "WAITFOR \"date?\""},
    {Kinds::All, "TRANSMIT \"$S$M\""},
    {Kinds::All, "WAITFOR \"date?\""},
    {Kinds::All, "TRANSMIT \"$T$M\""},
    {Kinds::All, "WAITFOR \"!\""},
    {Kinds::All, "TRANSMIT \"$M\""},
    {Kinds::All, "WAITFOR \"Issue:\"$W"},
    {Kinds::All, "TRANSMIT \"/m$M\""},
    {Kinds::All, "WAITFOR \"!\""},
    {Kinds::All, "TRANSMIT \"bye$M\""},
    {Kinds::All, "ALARM 1"},
    {Kinds::All, "QUIT"},
    {Kinds::ProcOnly, "endproc"},
};

bool Applies(Kinds when, int16_t kind) {
    const bool plus = kind == KindPlus || kind == KindPlusProc;
    switch (when) {
        case Kinds::All:
            return true;
        case Kinds::Plus:
            return plus;
        case Kinds::Old:
            // Unknown kind numbers count as old here, in agreement with DialectOf.
            return !plus;
        case Kinds::ProcOnly:
            return DialectOf(kind).procedure;
    }
    return false;
}

// The result is a view of text held elsewhere, mostly in the arguments, so they must outlive its
// use; Fill copies it at once.
std::string_view ValueOf(char code, const Config& config, const ScriptParams& params,
                         const Dialect& dialect) {
    switch (code) {
        case 'E':
            return services::TrimLeading(params.dialEntry);
        case 'A':
            return config.cisAccount;
        case 'P':
            // CleanFieldTexts pads the password to 20 characters; untrimmed, those blanks would be
            // sent ahead of the line-end marker.
            return services::TrimTrailing(config.cisPassword);
        case 'L':
            return params.logFile;
        case 'I':
            return params.issues;
        case 'F':
            return params.frequency;
        case 'S':
            return params.startDate;
        case 'T':
            // When this is empty, the built-in line becomes TRANSMIT "^M", a bare carriage return.
            return params.endDate;
        case 'M':
            return dialect.lineEnd;
        case 'W':
            return dialect.waitSuffix;
    }
    return {};
}

std::string Fill(std::string_view pattern, const Config& config, const ScriptParams& params,
                 const Dialect& dialect) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A $ at the very end of a pattern is copied as it is. Inserted values are not scanned
        // again, so a $ in a password stays literal. With frequency W, TRANSMIT "$F$M" becomes
        // TRANSMIT "W^M".
        if (pattern[i] == '$' && i + 1 < pattern.size()) {
            out += ValueOf(pattern[++i], config, params, dialect);
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::string Quoted(std::string_view value, std::string_view marker) {
    std::string s = "\"";
    s += value;
    s += marker;
    s += '"';
    return s;
}

// The template's placeholders and their values (quoted; most with the marker).
std::optional<std::string> PlaceholderValue(std::string_view word, const Config& config,
                                            const ScriptParams& params) {
    std::string upper(word);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string_view m = DialectOf(config.procommKind).lineEnd;
    // Leading blanks are kept here, whereas $E in the built-in script drops them.
    if (upper == "%DIALDIR") return Quoted(params.dialEntry, "");
    if (upper == "%DATE1") return Quoted(params.startDate, m);
    if (upper == "%DATE2") return Quoted(params.endDate, m);
    if (upper == "%FREQ") return Quoted(params.frequency, m);
    if (upper == "%FILNAME") return Quoted(params.logFile, "");
    if (upper == "%ISSLIST") return Quoted(params.issues, m);
    // An unknown word is no error: ExpandTemplateLine leaves it in the line.
    return std::nullopt;
}

std::string ScriptPath(const Config& config) {
    return config.procommDir + std::string(DialectOf(config.procommKind).scriptName);
}

}  // namespace

const Dialect& DialectOf(int16_t procommKind) {
    if (procommKind < 0 || procommKind >= static_cast<int16_t>(kDialects.size())) {
        return kDialects[KindProcomm];
    }
    return kDialects[procommKind];
}

std::string BuiltInScriptText(const Config& config, const ScriptParams& params) {
    const Dialect& dialect = DialectOf(config.procommKind);
    std::string text;
    for (const ScriptLine& line : kBuiltIn) {
        if (!Applies(line.when, config.procommKind)) continue;
        text += Fill(line.pattern, config, params, dialect);
        text += kLineEnd;
    }
    return text;
}

std::optional<std::string> ExpandTemplateLine(std::string_view line, const Config& config,
                                              const ScriptParams& params) {
    // Cut before the placeholder search, so a % in a comment is ignored. The first semicolon
    // counts, even one between quotes.
    if (size_t semi = line.find(';'); semi != std::string_view::npos) line = line.substr(0, semi);
    line = services::Trim(line);
    if (line.empty()) return std::nullopt;
    std::string out(line);
    const size_t percent = out.find('%');
    if (percent == std::string::npos) return out;
    // The word reaches to the next blank, so %FREQ with a comma behind it is not recognised. Only
    // the first such word of a line is looked up.
    size_t end = out.find(' ', percent);
    if (end == std::string::npos) end = out.size();
    const std::string word = out.substr(percent, end - percent);
    if (auto value = PlaceholderValue(word, config, params)) {
        int count = 0;
        // Searches for the word as written, since the capitals serve just the lookup; repeats of
        // the same word are replaced too. With frequency W, TRANSMIT %freq becomes TRANSMIT "W^M".
        REPLACE(out, word, *value, count);
    }
    return out;
}

int16_t WriteBuiltInScript(host::DosFs& fs, const Config& config, const ScriptParams& params) {
    return fs.writeWhole(ScriptPath(config), BuiltInScriptText(config, params),
                         /*ownerOnly=*/true);
}

int16_t ExpandTemplate(host::DosFs& fs, const Config& config, const std::string& homeDir,
                       const ScriptParams& params, FailedFile* failed) {
    const auto fail = [&](int16_t code, const std::string& path, bool reading) {
        if (failed) *failed = {path, reading};
        return code;
    };
    const std::string templatePath = homeDir + std::string(kTemplateName);
    host::File file;
    if (int16_t code = fs.open(templatePath, host::OpenMode::Read, file)) {
        return fail(code, templatePath, true);
    }
    host::LineReader reader(file);
    std::string script;
    for (std::string line; reader.next(line);) {
        if (auto out = ExpandTemplateLine(line, config, params)) {
            script += *out;
            script += kLineEnd;
        }
    }
    // The loop above ends in the same way at the end of the file and on a read error; without this
    // test a half-read template would be written as the script.
    if (int16_t code = reader.code()) return fail(code, templatePath, true);
    (void)file.close();  // read only
    if (int16_t code = fs.writeWhole(ScriptPath(config), script, /*ownerOnly=*/true)) {
        return fail(code, ScriptPath(config), false);
    }
    return 0;
}

int16_t GenerateScript(ScriptContext& context, const Config& config, const ScriptParams& params,
                       std::string& scriptName, FailedFile* failed) {
    // Set before the first step that can fail, so the caller has the name in either case.
    scriptName = std::string(DialectOf(config.procommKind).scriptName);
    int16_t found = 0;
    services::FileExists(context.machine, context.homeDir + std::string(kTemplateName), found);
    // 0 means found; any other result, whatever its cause, selects the built-in script.
    if (found != 0) {
        const int16_t code = WriteBuiltInScript(context.machine.fs(), config, params);
        if (code != 0 && failed) *failed = {ScriptPath(config), false};
        return code;
    }

    console::PaintStored(context.machine, context.painter, kTemplateScreen);
    // This is a reference, so the caller's variable changes as well.
    context.waitSeconds = 1;
    console::WAITASEC(context.machine, context.waitSeconds, context.pendingKey);
    return ExpandTemplate(context.machine.fs(), config, context.homeDir, params, failed);
}

}  // namespace procomm
