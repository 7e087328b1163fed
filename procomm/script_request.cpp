#include "procomm/script_request.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>

#include "console/helpers.h"
#include "console/keys.h"
#include "console/ui.h"
#include "host/machine.h"
#include "procomm/script.h"
#include "services/date.h"

namespace procomm {

namespace {

struct FieldLayout {
    int16_t row;
    int16_t column;
    std::string_view mask;
};

// Field 3 takes any character first, so that "*" can be typed there.
constexpr FieldLayout kFieldLayouts[kRequestFields] = {
    {7, 27, "????????"},  {9, 27, "## ## ##"},
    {11, 27, "?# ## ##"}, {13, 20, "??????????????????????????????????????????????????"},
    {7, 65, "###"},       {9, 55, "A"},
};

// The script quotes the values it sends (the LOG file's name, the issues)
// and has no escape for a quote within one: no field takes one.
constexpr std::string_view kRefused = "\"";

constexpr std::string_view kInitialIssues = "hrb";
constexpr std::string_view kInitialFrequency = "W";
constexpr std::string_view kLatestDate = "*";

// The refusals' stored screens.
constexpr int kBadFrequencyScreen = 21;
constexpr int kEndBeforeStartScreen = 10;
constexpr int kSameDatesScreen = 17;
constexpr int kEndTooRecentScreen = 15;
constexpr int kNoIssueScreen = 3;

// Where the cursor goes in a date field after a refused range.
constexpr int16_t kRangeCursor = 4;

// Field texts: bright white on green, or grey on black on a monochrome display.
constexpr console::TextColours kColourText{15, 2};
constexpr console::TextColours kMonoText{7, 0};

// MM-DD-YYYY.
std::string DateText(const host::CalendarDate& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day, date.year);
    return text;
}

// "MM DD YY" of the day `back` days before the date text.
std::string DaysBefore(const std::string& today, int back) {
    std::string date = services::DateFromDayNumber(services::DayNumber(today) - back);
    date = date.substr(0, 5) + "-" + date.substr(date.size() - 2);
    for (char& c : date)
        if (c == '-') c = ' ';
    return date;
}

// Characters `from`..`from`+1 (0-based) of a field; blanks where it is short.
std::string Pair(const std::string& text, size_t from) {
    std::string pair = from < text.size() ? text.substr(from, 2) : std::string();
    pair.resize(2, ' ');
    return pair;
}

// Whether a date field reads as today: month, day and the last two digits of
// the year, compared as text.
bool IsToday(const std::string& field, const std::string& today) {
    return Pair(field, 0) == today.substr(0, 2) && Pair(field, 3) == today.substr(3, 2) &&
           Pair(field, 6) == today.substr(8, 2);
}

bool IsFrequency(const std::string& value) {
    if (value.size() != 1) return false;
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(value[0])));
    return c == 'd' || c == 'w' || c == 'm';
}

// Where the form goes on after a refusal.
struct Refusal {
    int screen = 0;
    int16_t field = 0;
    bool rangeCursor = false;  // the cursor goes to position 4
};

// The checks, in their order. Returns the refusal, if any, after making its
// change to the fields; otherwise `endDate` is the end date for the script
// (empty for the latest date on record).
std::optional<Refusal> CheckEntries(std::span<console::FormField> fields, const std::string& today,
                                    std::string& endDate) {
    auto value = [&](RequestField f) -> std::string& { return fields[f - 1].value; };

    if (!IsFrequency(value(FieldFrequency))) {
        value(FieldFrequency) = "D";
        return Refusal{kBadFrequencyScreen, FieldFrequency, false};
    }
    const std::string& start = value(FieldStartDate);
    const bool latest = value(FieldEndDate).find('*') != std::string::npos;
    endDate = latest ? std::string() : value(FieldEndDate);
    if (!latest) {
        const int32_t startDay = services::ShortDateDayNumber(start);
        const int32_t endDay = services::ShortDateDayNumber(endDate);
        if (endDay < startDay) return Refusal{kEndBeforeStartScreen, FieldStartDate, true};
        if (endDay == startDay) return Refusal{kSameDatesScreen, FieldStartDate, true};
        if (IsToday(endDate, today)) return Refusal{kEndTooRecentScreen, FieldEndDate, true};
    }
    if (IsToday(start, today)) {
        value(FieldEndDate) = std::string(kLatestDate);
        return Refusal{kSameDatesScreen, FieldStartDate, true};
    }
    if (value(FieldIssues).empty()) return Refusal{kNoIssueScreen, FieldIssues, false};
    return std::nullopt;
}

// Paints the form (with the Plus title when a Plus dialect is configured)
// and writes the six values in the current colours.
void ShowForm(console::Ui& ui, const Config& config, std::span<const console::FormField> fields) {
    ui.Paint(kRequestScreen);
    if (config.procommKind != KindProcomm) {
        ui.ShadowOff();
        ui.Paint(kPlusTitleScreen);
        ui.ShadowOn();
    }
    for (const console::FormField& field : fields) {
        ui.Locate(field.row, field.column);
        ui.Print(field.value);
    }
}

// Waits without a time limit; the key goes to PendingKey.
void WaitForKey(ScriptRequestContext& context) {
    float noLimit = 0;
    context.ui.WaitASec(noLimit, context.pendingKey);
}

}  // namespace

std::array<console::FormField, kRequestFields> RequestFields(const host::CalendarDate& today,
                                                             const Config& config) {
    const std::string date = DateText(today);
    const std::string initial[kRequestFields] = {
        date.substr(0, 2) + date.substr(3, 2) + date.substr(8, 2),
        DaysBefore(date, 3),
        DaysBefore(date, 2),
        std::string(kInitialIssues),
        config.dialEntry,
        std::string(kInitialFrequency),
    };
    std::array<console::FormField, kRequestFields> fields;
    for (int i = 0; i < kRequestFields; ++i) {
        fields[i].value = initial[i];
        fields[i].row = kFieldLayouts[i].row;
        fields[i].column = kFieldLayouts[i].column;
        fields[i].mask = std::string(kFieldLayouts[i].mask);
    }
    return fields;
}

void ScriptRequest(ScriptRequestContext& context, Config& config, const RunProcomm& runProcomm) {
    console::Ui& ui = context.ui;
    host::Machine& machine = ui.machine();

    console::TextColours text = kColourText;
    if (!context.colourDisplay) {
        ui.MonoMappingOn();
        text = kMonoText;
    }
    context.textFore = text.fore;
    context.textBack = text.back;
    ui.Colour(text.fore, text.back);

    const host::CalendarDate date = machine.today();
    const std::string today = DateText(date);
    std::array<console::FormField, kRequestFields> fields = RequestFields(date, config);
    int16_t current = FieldLogName;
    int16_t cursor = 1;
    std::string endDate;

    for (;;) {
        ShowForm(ui, config, fields);
        std::string key;
        console::FormEditor(machine, fields, current, cursor, key, context.display,
                            console::AttributeOf(ui.colours()), kRefused);
        const uint8_t scan = console::KeyScan(key);
        if (console::KeyChar(key) == console::ch::kEsc || scan == console::FunctionKey(2)) return;

        const std::optional<Refusal> refusal = CheckEntries(fields, today, endDate);
        if (!refusal) break;
        ui.AlertTone();
        ui.Paint(refusal->screen);
        WaitForKey(context);
        current = refusal->field;
        if (refusal->rangeCursor) cursor = kRangeCursor;
    }

    auto value = [&](RequestField f) -> const std::string& { return fields[f - 1].value; };
    config.dialEntry = value(FieldDialEntry);
    const ScriptParams params{config.logPath + value(FieldLogName) + ".LOG",
                              value(FieldStartDate),
                              endDate,
                              value(FieldFrequency),
                              value(FieldIssues),
                              config.dialEntry};
    ScriptContext script{machine, ui.painter(), context.homeDir, context.waitSeconds,
                         context.pendingKey};
    std::string scriptName;
    FailedFile failed;
    const int16_t code = GenerateScript(script, config, params, scriptName, &failed);
    if (code != 0) {
        ShowForm(ui, config, fields);
        ui.Locate(kWriteErrorRow, kWriteErrorColumn);
        ui.Print(FileErrorText(code, failed.reading ? "reading" : "writing", failed.path));
        ui.AlertTone();
        WaitForKey(context);
    } else {
        ui.Paint(kRunQuestionScreen);
        // The whole key text, so that no function key passes for a "Y"; the
        // pending key is what a timed wait would leave.
        const std::string key = ui.WaitKey();
        context.pendingKey = key.substr(key.size() - 1);
        const char answer = console::KeyChar(key);
        if (answer == 'y' || answer == 'Y') runProcomm(scriptName);
    }
    ui.FlushKeys();
}

}  // namespace procomm
