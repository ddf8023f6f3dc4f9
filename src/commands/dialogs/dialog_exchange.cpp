// The exchange of old-style objects' values with variables.
#include "commands/dialogs/dialog_exchange.h"

#include <sys/stat.h>

#include "interp/engine.h"
#include "interp/text.h"
#include "interp/variable_store.h"

namespace tw::dialogs {

namespace {

// One object of a dialog together with the variables named after it; the exchange functions reach
// both sides through it. It holds references to the engine and the record, so it is meant for the
// duration of a callback.
struct Access {
  Engine& e;
  DialogRecord& d;
  std::string object;

  // For dialog "Dlg", object "List1" and suffix ".ItemIndex" the name is "Dlg.List1.ItemIndex".
  std::string Var(const char* suffix = "") const { return d.name + "." + object + suffix; }
  // The resolved value of %dialog.object% (the reference text itself when there is none).
  std::string Resolved(const char* suffix = "") const { return e.GetVariable("%" + Var(suffix) + "%"); }
  // Tells a missing variable from an empty one, which Resolved cannot do. It serves the cases
  // where a missing variable must leave the object as it is.
  std::optional<std::string> Existing(const char* suffix = "") const {
    bool found = false;
    std::string v = e.GetVariable2(Var(suffix), true, found);
    if (!found) return std::nullopt;
    return v;
  }
  // A property the object lacks reads as an empty text, so a comparison with "True" simply fails.
  std::string Get(const char* property) const { return d.window->GetProperty(object, property).value_or(""); }
  void Set(const char* property, const std::string& value) const { d.window->SetProperty(object, property, value); }
  void Put(const std::string& value, const char* suffix = "") const { e.PutVariable(Var(suffix), value); }
};

// Calls `fn` for each named object of a known kind, in the window's order. Unnamed objects are
// skipped since no variable could be named after them.
template <class Fn>
void ForEachObject(Engine& e, DialogRecord& d, const Fn& fn) {
  for (const auto& [name, className] : d.window->Objects()) {
    if (name.empty()) continue;
    ObjectKind kind = d.KindOf(name, className);
    if (kind == ObjectKind::Other) continue;
    fn(Access{e, d, name}, kind);
  }
}

// Item `index` of one-per-line items; "" when there is none.
std::string ItemAt(const std::string& items, int index) {
  // Steps past `index` line feeds, then cuts at the next line end of either sort. In "a\r\nb\r\nc"
  // index 1 moves `from` to 3 and the cut at 4 gives "b".
  size_t from = 0;
  for (int i = 0; i < index; ++i) {
    from = items.find('\n', from);
    if (from == std::string::npos) return std::string();
    ++from;
  }
  // A negative index, as when nothing is selected, skips the loop and ends here, as does an index
  // just past a final line break.
  if (index < 0 || from >= items.size()) return std::string();
  size_t end = items.find_first_of("\r\n", from);
  return items.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

bool FileExists(const std::string& path) {
  // Folders and other special files do not count, nor does a path that cannot be examined.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void PrepareShow(Engine& e, DialogRecord& d) {
  d.window->SetProperty("", "Caption", e.GetVariable(d.window->GetProperty("", "Caption").value_or("")));
  ForEachObject(e, d, [&](const Access& a, ObjectKind kind) {
    switch (kind) {
      case ObjectKind::Label:
      case ObjectKind::BitmapButton: {
        std::string caption = a.Get("Caption");
        // The variable gets the caption as written and the object shows it resolved: with n = 3,
        // "Page %n%" is stored and "Page 3" is displayed.
        a.Put(caption);
        a.Set("Caption", e.GetVariable(caption));
        break;
      }
      case ObjectKind::Edit:
      case ObjectKind::Memo: {
        std::string text = a.Get("Text");
        // The unresolved text is kept in the variable, where StoreResults finds it to restore the
        // field after a modal showing.
        a.Put(text);
        a.Set("Text", e.GetVariable(text));
        break;
      }
      case ObjectKind::CheckBox: {
        a.Set("Caption", e.GetVariable(a.Get("Caption")));
        std::string hint = a.Get("Hint");
        // A hint, when present, gives the starting state: the box is checked if it resolves to
        // TRUE in any case, and unchecked for any other value.
        if (!hint.empty()) a.Set("Checked", EqualsNoCase(e.GetVariable(hint), "TRUE") ? "True" : "False");
        // An existing variable overrides the hint, but only with TRUE or FALSE; any other value
        // leaves the state alone.
        if (std::optional<std::string> v = a.Existing()) {
          if (EqualsNoCase(*v, "TRUE")) a.Set("Checked", "True");
          else if (EqualsNoCase(*v, "FALSE")) a.Set("Checked", "False");
        }
        // Writes the final state back in one spelling, so a variable that held "true" now holds
        // "True".
        a.Put(a.Get("Checked") == "True" ? "True" : "False");
        break;
      }
      case ObjectKind::ListBox:
      case ObjectKind::ComboBox:
      case ObjectKind::RadioGroup: {
        std::string items = a.Get("Items");
        a.Put(items);
        // Trimmed so that a line break after a lone reference, as in "%list%\r\n", does not become
        // part of what is resolved. The variable above keeps the untrimmed items.
        a.Set("Items", e.GetVariable(std::string(TrimBlanks(items))));
        // Follows the items because an index only has meaning for the list it selects from;
        // without the variable no index is set.
        if (std::optional<std::string> index = a.Existing(".ItemIndex"))
          a.Set("ItemIndex", std::to_string(MyStrToIntSigned(*index)));
        break;
      }
      default: break;
    }
  });
}

void StoreResults(Engine& e, DialogRecord& d, bool afterModal) {
  ForEachObject(e, d, [&](const Access& a, ObjectKind kind) {
    switch (kind) {
      case ObjectKind::Label:
      // Runs the other way from the kinds below: a caption cannot be edited by the user, so the
      // label or button takes on its variable's value.
      case ObjectKind::BitmapButton: a.Set("Caption", a.Resolved()); break;
      case ObjectKind::Edit:
      case ObjectKind::Memo: {
        // Has to be read before Put overwrites the variable. Only after a modal showing does it go
        // back into the field; in a modeless dialog the user may still be typing there.
        std::string before = a.Resolved();
        a.Put(a.Get("Text"));
        if (afterModal) a.Set("Text", before);
        break;
      }
      case ObjectKind::CheckBox: {
        std::string before = a.Resolved();
        a.Put(a.Get("Checked") == "True" ? "True" : "False");
        // Anything other than TRUE in the earlier value restores the box as unchecked.
        if (afterModal) a.Set("Checked", EqualsNoCase(before, "TRUE") ? "True" : "False");
        break;
      }
      case ObjectKind::ComboBox:
        // While the list is open the choice is not finished, so none of this object's variables
        // change.
        if (a.Get("DroppedDown") == "True") break;
        [[fallthrough]];
      case ObjectKind::ListBox:
      case ObjectKind::RadioGroup: {
        // PrepareShow left the original items in this variable, which is about to receive the
        // selected item instead.
        std::string before = a.Resolved();
        std::string items = a.Get("Items");
        int index = MyStrToIntSigned(a.Get("ItemIndex"));
        a.Put(std::to_string(index), ".ItemIndex");
        // A radio group's items are not stored, and FillFromVariables accordingly sets only its
        // index.
        if (kind != ObjectKind::RadioGroup) a.Put(items, ".Items.Text");
        std::string selected;
        // A multiple selection and a radio group's choice come from the window; otherwise the item
        // is cut out of the list by its index, giving an empty text when nothing is selected.
        if (kind == ObjectKind::ListBox && a.Get("MultiSelect") == "True") {
          selected = a.Get("SelectedItems");
        } else if (kind == ObjectKind::RadioGroup) {
          selected = a.Get("SelectedItem");
        } else {
          selected = ItemAt(items, index);
        }
        a.Put(selected);
        if (afterModal) a.Set("Items", before);
        break;
      }
      case ObjectKind::PageControl: a.Put(a.Get("ActivePageIndex")); break;
      default: break;
    }
  });
}

void FillFromVariables(Engine& e, DialogRecord& d) {
  ForEachObject(e, d, [&](const Access& a, ObjectKind kind) {
    switch (kind) {
      case ObjectKind::Label:
      case ObjectKind::BitmapButton: a.Set("Caption", a.Resolved()); break;
      case ObjectKind::Edit: {
        a.Set("Text", a.Resolved());
        // With "/data,a.txt" the folder becomes "/data" and the file "a.txt"; with "/data" alone
        // the button's file name is left as it was.
        if (std::optional<std::string> init = a.Existing(".fbinit")) {
          // The browse buttons of this edit start from there (folder, then file after a comma).
          size_t comma = init->find(',');
          for (const auto& [button, cls] : d.window->Objects()) {
            // A button belongs to this edit when its BrowseEdit property holds exactly the edit's
            // name; several buttons may do so.
            if (d.window->GetProperty(button, "BrowseEdit").value_or("") != a.object) continue;
            d.window->SetProperty(button, "InitialDir", init->substr(0, comma));
            if (comma != std::string::npos) d.window->SetProperty(button, "Filename", init->substr(comma + 1));
          }
        }
        break;
      }
      case ObjectKind::Memo: a.Set("Text", a.Resolved()); break;
      case ObjectKind::ComboBox:
        // An open list is left alone, as in StoreResults, so the refill does not disturb a choice
        // being made.
        if (a.Get("DroppedDown") == "True") break;
        [[fallthrough]];
      case ObjectKind::ListBox: {
        std::string items = a.Resolved(".Items.Text");
        // The list is replaced only when its text differs; the index is set in both cases, and
        // after the items it refers to.
        if (items != a.Get("Items")) a.Set("Items", items);
        a.Set("ItemIndex", std::to_string(MyStrToIntSigned(a.Resolved(".ItemIndex"))));
        break;
      }
      case ObjectKind::RadioGroup:
        a.Set("ItemIndex", std::to_string(MyStrToIntSigned(a.Resolved(".ItemIndex"))));
        break;
      case ObjectKind::CheckBox: a.Set("Checked", EqualsNoCase(a.Resolved(), "TRUE") ? "True" : "False"); break;
      // A progress bar only takes values: StoreResults has no case for it, so its variable is not
      // written back.
      case ObjectKind::ProgressBar: a.Set("Position", std::to_string(MyStrToIntSigned(a.Resolved()))); break;
      case ObjectKind::PageControl: a.Set("ActivePageIndex", std::to_string(MyStrToIntSigned(a.Resolved()))); break;
      case ObjectKind::Image: {
        std::string value = a.Resolved();
        // The value is first tried as a file path and then as the name of data embedded in the
        // script's lines, which exist only during a run. If neither is found the current picture
        // stays.
        if (FileExists(value)) {
          a.Set("LoadImage", value);
        } else if (e.HasRun()) {
          std::string hex = EmbeddedData(e.run().lines, value);
          if (!hex.empty()) a.Set("BitmapData", hex);
        }
        break;
      }
      default: break;
    }
  });
}

}  // namespace tw::dialogs
