// The rows of a CSV text as libcsv hands them over, field by field, with
// the line each row begins on; the price reader (exchange/csv_prices.cpp)
// makes its rows from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace exchange {

// The rows that libcsv finds, each with the line it begins on. The content
// is fed one line at a time, so the line a row ends on is known.
struct CsvRows {
    // A row's fields kept together, one block for the row: a file of many
    // rows costs little more than its text.
    class Fields {
      public:
        size_t size() const { return ends_.size(); }
        std::string_view operator[](size_t i) const {
            const uint32_t start = i == 0 ? 0 : ends_[i - 1];
            return std::string_view(text_).substr(start, ends_[i] - start);
        }
        void add(const char* data, size_t size) {
            text_.append(data, size);
            ends_.push_back(static_cast<uint32_t>(text_.size()));
        }
        void clear() {
            text_.clear();
            ends_.clear();
        }
        void shrink() {
            text_.shrink_to_fit();
            ends_.shrink_to_fit();
        }

      private:
        std::string text_;
        std::vector<uint32_t> ends_;
    };
    struct Row {
        Fields fields;
        size_t line = 0;
    };
    std::vector<Row> rows;
    Fields fields;
    size_t line = 0;     // the line being fed
    size_t started = 0;  // the line the current row began on, 0 before its first field

    static void Field(void* data, size_t size, void* self) {
        auto& r = *static_cast<CsvRows*>(self);
        if (r.started == 0) r.started = r.line;
        r.fields.add(static_cast<const char*>(data), size);
    }
    static void End(int, void* self) {
        auto& r = *static_cast<CsvRows*>(self);
        r.fields.shrink();
        r.rows.push_back({std::move(r.fields), r.started == 0 ? r.line : r.started});
        r.fields.clear();
        r.started = 0;
    }
};

}  // namespace exchange
