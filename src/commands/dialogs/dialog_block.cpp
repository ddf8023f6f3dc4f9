// The dialog block reader: collects the block, reads form text or old-style lines into a form
// tree, builds the window and stores the handle variables.
#include "commands/dialogs/dialog_block.h"

#include <sys/stat.h>

#include <map>
#include <set>

#include "commands/dialogs/form_text.h"
#include "commands/dialogs/headless_dialog.h"
#include "commands/dialogs/old_style_reader.h"
#include "interp/engine.h"
#include "interp/script_lines.h"
#include "interp/text.h"
#include "platform/ui.h"

namespace tw::dialogs {

using platform::FormObject;

namespace {

// Reads a dialog block out of the running script, turns it into a tree of form objects, builds the
// window and publishes the handles as script variables. ReadDialogBlock first collects the text
// and moves the run past the block, then takes one of two paths: form text, or old-style lines.
// Both limit the number of objects before BuildWindow, which falls back to a headless dialog, so
// StoreHandles can count on a window being there. Errors in the content are reported after the
// window is built from the part that could be used.
bool RegularFileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Classes whose objects have no window of their own.
bool Windowless(const std::string& className) {
  for (const char* c : {"TLabel", "tVRImage", "tVRMainMenu", "tVRMenuItem", "TSplitter"})
    if (EqualsNoCase(className, c)) return true;
  return false;
}

void StoreHandles(Engine& e, DialogRecord& d) {
  e.PutVariable(d.name + ".HANDLE", std::to_string(d.window->Handle("")));
  for (const auto& [name, className] : d.window->Objects()) {
    if (Windowless(className)) continue;
    // Unnamed objects (tab pages of old-style dialogs) have no handle of their own to ask for.
    e.PutVariable(d.name + "." + name + ".HANDLE", name.empty() ? "0" : std::to_string(d.window->Handle(name)));
  }
}

// Gathers the names below `o` in upper case, so that later comparisons ignore case; the name of
// `o` itself is not included.
void CollectNames(FormObject& o, std::set<std::string>& used) {
  for (FormObject& c : o.children) {
    if (!c.name.empty()) used.insert(UpperAscii(c.name));
    CollectNames(c, used);
  }
}

// `next` holds, for each base name, the first number not yet tried: names only ever become
// taken, so a number found taken once stays taken and the search goes on from there.
void Rename(FormObject& o, std::set<std::string>& seen, const std::set<std::string>& all,
            std::map<std::string, int>& next) {
  for (FormObject& c : o.children) {
    if (!c.name.empty()) {
      std::string upper = UpperAscii(c.name);
      if (seen.count(upper)) {
        // The class name without its first letter is the base: a second object called OK of class
        // TButton becomes Button2, or Button3 when Button2 is used anywhere in the tree.
        std::string base = c.className.size() > 1 ? c.className.substr(1) : c.className;
        std::string fresh;
        int& n = next.try_emplace(UpperAscii(base), 2).first->second;
        for (; n < 1000000; ++n) {
          std::string candidate = base + std::to_string(n);
          std::string cu = UpperAscii(candidate);
          // `seen` holds the names already passed or given out, `all` those in the tree before
          // renaming; without `all`, a new name could take that of an object further on.
          if (!seen.count(cu) && !all.count(cu)) {
            fresh = candidate;
            ++n;
            break;
          }
        }
        c.name = fresh;
        upper = UpperAscii(fresh);
      }
      if (!upper.empty()) seen.insert(upper);
    }
    Rename(c, seen, all, next);
  }
}

// The object `n` places after the root in reading order (counting from 1), or null.
const FormObject* NthObject(const FormObject& o, size_t& n) {
  for (const FormObject& c : o.children) {
    // `n` is shared by the whole recursion, so a parent is counted before its children and they
    // before its next sibling.
    if (--n == 0) return &c;
    if (const FormObject* found = NthObject(c, n)) return found;
  }
  return nullptr;
}

// True once `from` was met (it and everything after it removed).
bool Cut(FormObject& o, const FormObject* from) {
  for (size_t i = 0; i < o.children.size(); ++i) {
    if (&o.children[i] == from) {
      o.children.resize(i);
      return true;
    }
    if (Cut(o.children[i], from)) {
      // The cut was inside this child: the child stays as an ancestor, and its later siblings go
      // because they come after the cut in reading order.
      o.children.resize(i + 1);
      return true;
    }
  }
  return false;
}

}  // namespace

void RenameDuplicateObjects(FormObject& root) {
  std::set<std::string> all, seen;
  std::map<std::string, int> next;
  CollectNames(root, all);
  Rename(root, seen, all, next);
}

bool CutTreeBeyond(FormObject& root, size_t maxObjects) {
  // With a limit of 3 this looks for the 4th object; the root is not counted. No such object means
  // the tree fits and is left as it is.
  size_t n = maxObjects + 1;
  const FormObject* first = NthObject(root, n);
  if (!first) return false;
  Cut(root, first);
  return true;
}

void CutTreeAt(FormObject& root, const FormObject* from) { Cut(root, from); }

void BuildWindow(Engine& e, DialogRecord& d, const FormObject& form, const platform::DialogCallbacks& cb) {
  std::string reason;
  d.window = e.ui().CreateDialog(form, cb, &reason);
  if (!d.window) {
    d.window = std::make_unique<HeadlessDialog>(form);
    d.headless = true;
    d.headlessReason = reason.empty() ? "no window could be made" : reason;
  }
}

void ReadDialogBlock(Engine& e, const std::string& params) {
  Run& run = e.run();
  const std::string name = e.GetVariable(params);
  DialogsState& state = e.Family<DialogsState>();
  // Looked up now but reported only after the block is read, so that the run goes on behind the
  // block and does not execute its lines as commands.
  const bool exists = state.FindExact(name) != nullptr;

  // The block's text, and where the run goes on.
  const std::vector<std::string>& lines = run.lines;
  std::string text;
  size_t i = static_cast<size_t>(std::max<long>(run.ptr, 0));
  const size_t first = i;
  bool endFound = false;
  for (; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (IsDialogEndLine(l, name)) {
      endFound = true;
      break;
    }
    text += l;
    text += "\r\n";
    if (IsBlockCommentStart(l)) {
      while (i + 1 < lines.size() && !IsBlockCommentEnd(lines[i + 1])) ++i;
      ++i;
    }
  }
  // Without an end line the block takes the rest of the script, and nothing is left to run after
  // it.
  run.ptr = endFound ? static_cast<long>(i + 1) : static_cast<long>(lines.size());

  if (exists) {
    e.PerformError("A dialog called " + name + " already exists.");
    return;
  }
  state.dialogs().push_back(std::make_unique<DialogRecord>());
  DialogRecord& d = *state.dialogs().back();
  d.name = name;

  // Form text is recognised by its first six characters, in lower case and with no blank before
  // them; anything else is read as old-style lines.
  if (text.compare(0, 6, "object") == 0) {
    d.newStyle = true;
    FormTextResult read = ReadFormText(text);
    bool failed = !read.ok;
    if (failed) e.LogStep("Dialog " + name + ": form text " + read.error.Describe());
    if (const FormObject* unknown = FindUnknownFormClass(read.root)) {
      // Logged before the cut, which destroys the object `unknown` points to.
      e.LogStep("Dialog " + name + ": unknown class " + unknown->className);
      CutTreeAt(read.root, unknown);
      failed = true;
    }
    if (CutTreeBeyond(read.root, kMaxDialogObjects)) {
      e.LogStep("Dialog " + name + ": more than " + std::to_string(kMaxDialogObjects) + " objects");
      failed = true;
    }
    // Comes after both cuts, so names of removed objects do not force a rename.
    RenameDuplicateObjects(read.root);
    if (read.root.name.empty()) read.root.name = name;
    read.root.className = "TCustomDialog";
    // The form's own root name, when it has one, replaces the block's name in the record, and
    // StoreHandles builds the variable names from it.
    d.name = read.root.name;
    BuildWindow(e, d, read.root, {});
    StoreHandles(e, d);
    if (failed) e.PerformError("Unable to load content for dialog: " + name + ".  Error in dialog block.");
    return;
  }

  OldStyleInput in;
  // The old-style reader gets the script's lines and the block's first index, not the collected
  // text.
  in.script = &lines;
  in.firstLine = first;
  in.name = name;
  in.resolve = [&e](const std::string& s) { return e.GetVariable(s); };
  in.fileExists = RegularFileExists;
  if (e.options().desktop) {
    platform::Result<platform::Size> size = e.desktop().screen().PrimarySize();
    if (size.ok() && size.value.width > 0) {
      in.screenWidth = size.value.width;
      in.screenHeight = size.value.height;
    }
  }
  OldStyleDialog old = ReadOldStyleDialog(in);
  d.kinds = std::move(old.kinds);
  const bool tooMany = CutTreeBeyond(old.form, kMaxDialogObjects);
  platform::DialogCallbacks cb;
  DialogsState* statePtr = &state;
  // Runs after this function has returned, so it captures the name by value and the state by
  // pointer, not the local references.
  cb.objectChanged = [statePtr, name](const std::string& object) { statePtr->changes().push_back(name + ":" + object); };
  BuildWindow(e, d, old.form, cb);
  StoreHandles(e, d);
  for (const auto& [var, value] : old.vars) e.PutVariable(var, value);
  if (tooMany) {
    e.LogStep("Dialog " + name + ": more than " + std::to_string(kMaxDialogObjects) + " objects");
    e.PerformError("Unable to load content for dialog: " + name + ".  Error in dialog block.");
  }
  if (!old.endFound) e.PerformError("EndDialog For Dialog " + params + " Not Found!");
}

}  // namespace tw::dialogs
