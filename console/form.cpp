/*
 * Lets the user edit a set of fields on the screen and move between them. FormEditor runs STRINP
 * on the current field, then looks at the key that ended it: an empty key, Esc or a function key
 * from 1 to 10 leaves the form, and Enter and the movement keys ask FormLayout for the next field.
 * Field numbers are 1-based for the caller and 0-based inside.
 */
#include "console/form.h"

#include <algorithm>
#include <cstdlib>

#include "console/keys.h"
#include "console/strinp.h"
#include "host/machine.h"

namespace console {

namespace {

constexpr int kNone = -1;

// The usable fields' rows, and the moves between fields; fields by index.
class FormLayout {
  public:
    // Finds the first and last row with a usable field. Usable rows are above 0, so 0 can mean
    // that none has been seen.
    explicit FormLayout(std::span<const FormField> fields) : fields_(fields) {
        for (const FormField& f : fields) {
            if (!IsUsableField(f)) continue;
            minRow_ = minRow_ == 0 ? f.row : std::min<int>(minRow_, f.row);
            maxRow_ = std::max<int>(maxRow_, f.row);
        }
    }

    bool empty() const { return maxRow_ == 0; }
    int count() const { return static_cast<int>(fields_.size()); }
    bool usable(int i) const { return IsUsableField(fields_[i]); }

    // The first usable field from i on, wrapping from the last to the first.
    int FirstUsableFrom(int i) const {
        // Tries each field once: with three fields and i = 2 the order is 2, 0, 1.
        for (int n = 0; n < count(); ++n) {
            const int at = (i + n) % count();
            if (usable(at)) return at;
        }
        return kNone;
    }

    // The target of Up (step -1) or Down (+1) from field i, or i.
    int Vertical(int i, int step) const {
        const FormField& from = fields_[i];
        // A field covers as many columns as its mask is long: column 10 with a mask of 5 spans 10
        // to 14.
        const int spanEnd = from.column + static_cast<int>(from.mask.size()) - 1;
        // Rows without a usable field are passed over, up to the outermost used row.
        for (int row = from.row + step; row >= minRow_ && row <= maxRow_; row += step) {
            int nearest = kNone;
            for (int j = 0; j < count(); ++j) {
                if (!usable(j) || fields_[j].row != row) continue;
                const int col = fields_[j].column;
                // A field that starts under or over the current one wins at once, in index order.
                // Otherwise the nearest start column is taken, the earlier field on a tie.
                if (col >= from.column && col <= spanEnd) return j;
                if (nearest == kNone ||
                    std::abs(col - from.column) < std::abs(fields_[nearest].column - from.column))
                    nearest = j;
            }
            if (nearest != kNone) return nearest;
        }
        return i;
    }

    // The leftmost usable field of the top row (PgUp), the rightmost of the
    // bottom row (PgDn); the earlier field on a tie.
    int TopLeft() const {
        int best = kNone;
        for (int j = 0; j < count(); ++j)
            if (usable(j) && fields_[j].row == minRow_ &&
                (best == kNone || fields_[j].column < fields_[best].column))
                best = j;
        return best;
    }
    int BottomRight() const {
        int best = kNone;
        for (int j = 0; j < count(); ++j)
            if (usable(j) && fields_[j].row == maxRow_ &&
                (best == kNone || fields_[j].column > fields_[best].column))
                best = j;
        return best;
    }

  private:
    std::span<const FormField> fields_;
    int minRow_ = 0;
    int maxRow_ = 0;
};

void PlaceCursor(host::Machine& machine, const FormField& field) {
    host::Cursor& cursor = machine.screen().cursor();
    // Fields count rows and columns from 1, the cursor from 0; positions off the screen are pulled
    // to its edge.
    cursor.row = std::clamp<int>(field.row, 1, host::kRows) - 1;
    cursor.col = std::clamp<int>(field.column, 1, host::kColumns) - 1;
    machine.screen().touch();
}

bool EndsForm(const std::string& key) {
    return KeyChar(key) == ch::kEsc || IsFunctionKey(KeyScan(key), 1, 10);
}

}  // namespace

bool IsUsableField(const FormField& field) {
    // A mask of nothing but fixed text makes STRINP return at once without
    // a key, so such a field could never be left.
    const bool editable =
        std::any_of(field.mask.begin(), field.mask.end(), [](char m) { return (m & 0x7F) != ' '; });
    // Row and column must be positive, which FormLayout relies on when it uses row 0 for "none".
    return field.row > 0 && field.column > 0 && editable;
}

void FormEditor(host::Machine& machine, std::span<FormField> fields, int16_t& currentField,
                int16_t& cursor, std::string& key, DisplayParams& display, int16_t attribute,
                std::string_view refused) {
    MHTBINIT(machine, display);
    const FormLayout layout(fields);
    key.clear();
    // An unknown field number starts at the first field. This happens before the empty check, so
    // the caller gets a corrected number even if nothing can be edited.
    if (currentField < 1 || currentField > layout.count()) currentField = 1;
    if (layout.empty()) return;

    // Cannot be kNone, since the layout has at least one usable field.
    int current = layout.FirstUsableFrom(currentField - 1);
    for (;;) {
        FormField& field = fields[current];
        PlaceCursor(machine, field);
        STRINP(machine, field.value, field.mask, cursor, display, key, field.option,
               field.concealed, attribute, refused);
        // Set before the exit test, so the caller learns which field was being edited when the
        // form ended.
        currentField = static_cast<int16_t>(current + 1);
        if (key.empty() || EndsForm(key)) return;

        int target = current;
        if (KeyChar(key) == ch::kEnter) {
            // Wraps from the last field to the first; with a single usable field it comes back to
            // the same one.
            target = layout.FirstUsableFrom((current + 1) % layout.count());
        } else {
            // Keys not listed leave the target unchanged, and the same field is edited again.
            switch (KeyScan(key)) {
                case scan::kUp:
                    target = layout.Vertical(current, -1);
                    break;
                case scan::kDown:
                    target = layout.Vertical(current, +1);
                    break;
                case scan::kPgUp:
                    target = layout.TopLeft();
                    break;
                case scan::kPgDn:
                    target = layout.BottomRight();
                    break;
            }
        }
        // The cursor goes to the first position only on a real move; staying in the field keeps
        // its position.
        if (target != current) {
            current = target;
            cursor = 1;
        }
    }
}

}  // namespace console
