// A script-defined dialog as a Qt window: its objects, the values the engine keeps beside the
// widgets, showing (modeless and modal through the engine's waiter), the action and events.
#include "platform/qt/dialog_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QThread>
#include <algorithm>
#include <unordered_set>

#include "platform/qt/dialog_events.h"
#include "platform/qt/dialog_properties.h"
#include "platform/qt/dialog_values.h"
#include "platform/qt/qt_application.h"

namespace tw::platform::qt {

namespace {

struct ClassName {
  const char* name;
  ControlKind kind;
};
// The form's own kind has no entry here, so a nested form clause fails as an unknown class.
// Entries are compared without regard to case.
constexpr ClassName kClasses[] = {
    {"TLabel", ControlKind::Label},           {"TEdit", ControlKind::Edit},
    {"tVRMemo", ControlKind::Memo},           {"tVRButton", ControlKind::Button},
    {"TCheckBox", ControlKind::CheckBox},     {"tVRListBox", ControlKind::ListBox},
    {"tVRComboBox", ControlKind::ComboBox},   {"tVRImage", ControlKind::Image},
    {"tVRRadioGroup", ControlKind::RadioGroup}, {"TProgressBar", ControlKind::ProgressBar},
    {"TPageControl", ControlKind::PageControl}, {"TTabSheet", ControlKind::TabSheet},
    {"TPanel", ControlKind::Panel},           {"TSplitter", ControlKind::Splitter},
    {"TStatusBar", ControlKind::StatusBar},   {"tVRMainMenu", ControlKind::MainMenu},
    {"tVRMenuItem", ControlKind::MenuItem},
};

// Objects of these kinds take no part in alignment or tab order, and only they may hold menu
// items.
bool IsMenuKind(ControlKind kind) { return kind == ControlKind::MainMenu || kind == ControlKind::MenuItem; }

}  // namespace

std::optional<ControlKind> KindOfClass(std::string_view className) {
  for (const ClassName& c : kClasses)
    if (EqualsNoCase(className, c.name)) return c.kind;
  return std::nullopt;
}

QtDialog::QtDialog(const Ui* waiterUi, DialogCallbacks callbacks)
    : m_waiterUi(waiterUi), m_callbacks(std::move(callbacks)), m_form(new DialogForm(this)) {
  m_filter = MakeEventFilter(*this, m_form);
}

// The form drops its pointer to this object before it is hidden and deleted, so no window event
// reaches a dialog that is half destroyed. Deleting the form also deletes its child widgets and
// ends the connections that use it as context.
QtDialog::~QtDialog() {
  if (m_form) {
    m_form->Detach();
    m_form->hide();
    delete m_form.data();
  }
}

// While loading is set, Changed and Fire return at once, so no script handler or change callback
// runs against a half-built tree. On a bad clause the build stops adding objects and returns
// false, yet still finishes the properties and layout of the objects it did create.
bool QtDialog::Build(const FormObject& form, std::string* reason) {
  loading = true;
  auto root = std::make_unique<DialogObject>();
  root->name = form.name;
  root->className = form.className;
  root->kind = ControlKind::Form;
  root->widget = m_form;
  // The form must be the first entry: Find gives it for an empty name, and the loops that start at
  // index 1 rely on it to skip the form.
  m_objects.push_back(std::move(root));
  DialogObject& r = Root();
  // Both the outer window and its client area lead back to the form object, so an event on either
  // one is the form's.
  m_byWidget[m_form] = &r;
  m_byWidget[m_form->Client()] = &r;
  m_form->installEventFilter(m_filter);
  m_form->Client()->installEventFilter(m_filter);
  m_form->setObjectName(ToQ(form.name));
  m_form->setWindowTitle("CustomDialog");
  QFont font("Tahoma");
  font.setPointSize(8);
  m_form->setFont(font);
  r.colour = ParseColour("clBtnFace");
  ApplyColour(r);
  m_form->SetClientSize(535, 255);
  ApplyWindowFlags();

  // Properties that name other objects or depend on their items come after the whole tree.
  std::vector<std::pair<DialogObject*, const FormObject*>> built{{&r, &form}};
  ApplyProperties(r, form.properties, false);
  // Adds a clause and then its children, depth first, so a parent always stands before its
  // children in m_objects. The pointers kept in built stay good while m_objects grows, because
  // each object lives in its own allocation.
  std::function<bool(const FormObject&, DialogObject*)> add = [&](const FormObject& clause, DialogObject* parent) {
    DialogObject* object = AddObject(clause, parent, reason);
    if (!object) return false;
    built.emplace_back(object, &clause);
    for (const FormObject& child : clause.children)
      if (!add(child, object)) return false;
    return true;
  };
  bool ok = true;
  for (const FormObject& child : form.children)
    if (!(ok = add(child, &r))) break;
  // The second pass takes just the properties the first one left out, now that every name they may
  // refer to can be found.
  for (auto& [object, clause] : built) ApplyProperties(*object, clause->properties, true);

  // When no property has attached a menu bar, the first main menu in creation order becomes the
  // form's.
  if (!m_form->MenuBar())
    for (auto& o : m_objects)
      if (o->kind == ControlKind::MainMenu) {
        SetObjectProperty(*this, r, "Menu", o->name);
        break;
      }
  // Containers are gathered in creation order, so an outer container is laid out before the ones
  // inside it. An inner one aligned first would use a size that its parent then changes.
  std::vector<QWidget*> containers;
  std::unordered_set<QWidget*> seen;
  for (auto& o : m_objects)
    if (!IsMenuKind(o->kind) && o->widget && seen.insert(ContainerOf(*o)).second) containers.push_back(ContainerOf(*o));
  for (QWidget* container : containers) Realign(container);
  ApplyTabOrder();
  NameForAccessibility(m_form);
  loading = false;
  return ok;
}

// Called once with deferred false and once with true, so each property is applied in exactly one
// of the two passes.
void QtDialog::ApplyProperties(DialogObject& object, const std::vector<FormProperty>& properties, bool deferred) {
  for (const FormProperty& p : properties)
    if (IsDeferredProperty(p.name) == deferred) SetObjectFormValue(*this, object, p);
}

// Drops the first letter of the class name and counts up from 2: a second TEdit with a taken name
// becomes Edit2, or Edit3 if Edit2 exists too. Gives an empty name if every number below 100000 is
// taken.
std::string QtDialog::UniqueName(const DialogObject& object) const {
  const std::string base = object.className.size() > 1 ? object.className.substr(1) : object.className;
  for (int n = 2; n < 100000; ++n) {
    std::string name = base + std::to_string(n);
    if (!Find(name)) return name;
  }
  return {};
}

// All checks come before anything is created, so a refused clause leaves no object or widget
// behind. On success the object is registered, connected and given its first-pass properties; the
// caller adds its children.
DialogObject* QtDialog::AddObject(const FormObject& clause, DialogObject* parent, std::string* reason) {
  const std::optional<ControlKind> kind = KindOfClass(clause.className);
  if (!kind || *kind == ControlKind::Form) {
    if (reason) *reason = "unknown class " + clause.className;
    return nullptr;
  }
  const bool inMenu = IsMenuKind(parent->kind);
  // True in both wrong cases: a menu item whose parent is no menu, and any other class, a main
  // menu included, placed inside a menu.
  if ((*kind == ControlKind::MenuItem) != inMenu) {
    if (reason)
      *reason = *kind == ControlKind::MenuItem ? "menu item " + clause.name + " outside a menu"
                                               : clause.className + " " + clause.name + " inside a menu";
    return nullptr;
  }
  auto object = std::make_unique<DialogObject>();
  object->name = clause.name;
  object->className = clause.className;
  object->kind = *kind;
  object->parent = parent;
  // The position in creation order, which ObjectsOn later sorts by.
  object->order = m_objects.size();
  // A duplicate name is replaced rather than refused, and the first object keeps it. Nameless
  // objects stay out of the map, so Find cannot reach them. The form's name is not in the map
  // either, so a control may share it.
  if (!object->name.empty() && Find(object->name)) object->name = UniqueName(*object);
  if (!object->name.empty()) m_byName.try_emplace(LowerAscii(object->name), object.get());
  CreateWidget(*object, parent);
  if (*kind == ControlKind::MenuItem && !clause.children.empty()) {
    // Items with items of their own open a menu.
    auto* menu = new QMenu(m_form);
    object->menu = menu;
    object->action = menu->menuAction();
  }
  if (*kind == ControlKind::MenuItem) {
    if (!object->action) object->action = new QAction(m_form);
    object->action->setObjectName(ToQ(object->name));
    if (parent->kind == ControlKind::MainMenu) {
      qobject_cast<QMenuBar*>(parent->widget.data())->addAction(object->action);
    } else if (parent->menu) {
      parent->menu->addAction(object->action);
    }
  }
  // Taken before the pointer is moved into the list; the object itself does not move, so the
  // reference stays good.
  DialogObject& o = *object;
  m_objects.push_back(std::move(object));
  if (o.widget) {
    o.widget->setObjectName(ToQ(o.name));
    m_byWidget[o.widget] = &o;
    o.widget->installEventFilter(m_filter);
    // A click on a control is the control's, never also its container's.
    o.widget->setAttribute(Qt::WA_NoMousePropagation);
    // Scroll areas such as memos and list boxes get their mouse events on the inner viewport, so
    // that must lead to the same object and carry the filter as well.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(o.widget.data())) {
      m_byWidget[area->viewport()] = &o;
      area->viewport()->installEventFilter(m_filter);
    }
  }
  // Signals are connected before the properties are set; the loading flag keeps the signals those
  // properties cause from reaching handlers.
  Connect(o);
  ApplyProperties(o, clause.properties, false);
  return &o;
}

// Creates the widget on its parent's container with the size it has until properties say
// otherwise. Menu items leave here without a widget, as AddObject gives them an action instead.
void QtDialog::CreateWidget(DialogObject& o, DialogObject* parent) {
  QWidget* container = parent->widget ? ContainerOf(*parent) : m_form->Client();
  QWidget* w = nullptr;
  QSize size;
  switch (o.kind) {
    case ControlKind::Label: {
      auto* label = new QLabel(container);
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      o.autoSize = true;
      w = label;
      size = QSize(31, 13);
      break;
    }
    case ControlKind::Edit: w = new QLineEdit(container); size = QSize(121, 21); break;
    case ControlKind::Memo: {
      auto* memo = new QPlainTextEdit(container);
      memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
      memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      o.wordWrap = true;
      w = memo;
      size = QSize(185, 89);
      break;
    }
    case ControlKind::Button: w = new QPushButton(container); size = QSize(75, 25); break;
    case ControlKind::CheckBox: w = new QCheckBox(container); size = QSize(97, 17); break;
    case ControlKind::ListBox: w = new QListWidget(container); size = QSize(121, 97); break;
    case ControlKind::ComboBox: {
      auto* combo = new QComboBox(container);
      combo->setEditable(true);
      combo->setInsertPolicy(QComboBox::NoInsert);
      w = combo;
      size = QSize(145, 21);
      break;
    }
    case ControlKind::Image: w = new PictureBox(container); size = QSize(105, 105); break;
    case ControlKind::RadioGroup: w = new RadioGroupBox(container); size = QSize(185, 105); break;
    case ControlKind::ProgressBar: {
      auto* bar = new QProgressBar(container);
      bar->setRange(0, 100);
      bar->setValue(0);
      bar->setTextVisible(false);
      w = bar;
      size = QSize(150, 17);
      break;
    }
    case ControlKind::PageControl: w = new QTabWidget(container); size = QSize(289, 193); break;
    case ControlKind::TabSheet: {
      // The page starts without a parent because addTab takes it over and moves it into the tab
      // widget's inner stack.
      auto* page = new QWidget();
      if (auto* tabs = qobject_cast<QTabWidget*>(parent->widget.data())) {
        tabs->addTab(page, QString());
      } else {
        page->setParent(container);
      }
      w = page;
      size = QSize(281, 165);
      break;
    }
    case ControlKind::Panel: w = new PanelBox(container); size = QSize(185, 41); break;
    case ControlKind::Splitter: {
      auto* bar = new SplitterBar(container);
      // A drag changes one sibling's size, so the whole container is laid out again to let the
      // others fill what is left.
      bar->onMoved = [this, container] { Realign(container); };
      o.align = AlignKind::Left;
      w = bar;
      size = QSize(3, 100);
      break;
    }
    case ControlKind::StatusBar:
      w = new StatusBarBox(container);
      o.align = AlignKind::Bottom;
      size = QSize(200, 19);
      break;
    case ControlKind::MainMenu: {
      auto* bar = new QMenuBar(m_form);
      bar->hide();
      w = bar;
      break;
    }
    case ControlKind::MenuItem:
    case ControlKind::Form: return;
  }
  o.widget = w;
  // The menu bar has to stay hidden for now, and whether a page shows is up to its tab widget, so
  // neither may reach the show call below.
  if (o.kind == ControlKind::MainMenu || o.kind == ControlKind::TabSheet) return;
  w->resize(size);
  // Needed even though the form is not on screen yet: Qt counts a new widget as hidden until it is
  // shown once, and Realign leaves hidden widgets out.
  w->show();
}

// Objects on the form sit on its client area, below the menu bar; for other kinds the object's own
// widget is the container. The result is null for menu items.
QWidget* QtDialog::ContainerOf(DialogObject& object) const {
  if (object.kind == ControlKind::Form) return m_form->Client();
  return object.widget;
}

// The form is the context of each Qt connection, so they end when it is deleted. The captured
// object pointer stays valid because m_objects owns the object.
void QtDialog::Connect(DialogObject& o) {
  DialogObject* p = &o;
  switch (o.kind) {
    case ControlKind::Button:
      QObject::connect(qobject_cast<QPushButton*>(o.widget.data()), &QPushButton::clicked, m_form,
                       [this, p] { ButtonClicked(*p); });
      break;
    case ControlKind::CheckBox:
      // clicked comes from a press and not from setChecked, so this needs no check of
      // programmatic.
      QObject::connect(qobject_cast<QCheckBox*>(o.widget.data()), &QCheckBox::clicked, m_form, [this, p] { Clicked(*p); });
      break;
    case ControlKind::Edit:
      // textChanged also comes when code sets the text, as Browse does, so OnChange then runs too.
      QObject::connect(qobject_cast<QLineEdit*>(o.widget.data()), &QLineEdit::textChanged, m_form, [this, p] {
        Changed(*p);
        Fire(*p, "OnChange");
      });
      break;
    case ControlKind::Memo:
      QObject::connect(qobject_cast<QPlainTextEdit*>(o.widget.data()), &QPlainTextEdit::textChanged, m_form, [this, p] {
        Changed(*p);
        Fire(*p, "OnChange");
      });
      break;
    case ControlKind::ComboBox: {
      auto* combo = qobject_cast<QComboBox*>(o.widget.data());
      // activated comes only when a person picks an item. The change is reported first, then the
      // three events run in this fixed order.
      QObject::connect(combo, &QComboBox::activated, m_form, [this, p](int) {
        Changed(*p);
        Fire(*p, "OnChange");
        Fire(*p, "OnSelect");
        Fire(*p, "OnClick");
      });
      // The item search compares the whole text: with an item "Red", typing "Re" is reported here,
      // while "Red" counts as an item and is not.
      QObject::connect(combo, &QComboBox::editTextChanged, m_form, [this, p, combo](const QString& text) {
        // Typing changes the text; picking an item is reported above.
        if (programmatic || combo->currentText() != text || combo->findText(text) >= 0) return;
        Changed(*p);
        Fire(*p, "OnChange");
      });
      break;
    }
    case ControlKind::ListBox:
      // Qt sends this signal for selections made by code as well, so programmatic has to be
      // checked, unlike for a check box.
      QObject::connect(qobject_cast<QListWidget*>(o.widget.data()), &QListWidget::itemSelectionChanged, m_form,
                       [this, p] {
                         if (!programmatic) Clicked(*p);
                       });
      break;
    case ControlKind::RadioGroup:
      // RadioGroupBox declares no Q_OBJECT, so it has a plain callback in place of a signal, and
      // qobject_cast cannot be used to reach it.
      static_cast<RadioGroupBox*>(o.widget.data())->onClick = [this, p] { Clicked(*p); };
      break;
    case ControlKind::PageControl:
      // Qt also reports a change when the first page is added; that happens during Build, where
      // loading holds the event back.
      QObject::connect(qobject_cast<QTabWidget*>(o.widget.data()), &QTabWidget::currentChanged, m_form, [this, p](int) {
        if (!programmatic) Fire(*p, "OnChange");
      });
      break;
    case ControlKind::MenuItem:
      QObject::connect(o.action, &QAction::triggered, m_form, [this, p] {
        // The action is stored before the handler runs. An item whose tag is zero or negative
        // leaves the earlier action in place.
        if (p->tag > 0) m_action = std::to_string(p->tag);
        Fire(*p, "OnClick");
      });
      break;
    default: break;
  }
}

void QtDialog::Clicked(DialogObject& object) {
  Changed(object);
  Fire(object, "OnClick");
}

// The script's handler runs first, so a modalResult or browseEdit it changes counts for this same
// press. With modalResult 1, a modal dialog gets result 1 and closes; a modeless one gets the
// action "1" and stays open.
void QtDialog::ButtonClicked(DialogObject& o) {
  Fire(o, "OnClick");
  if (!o.browseEdit.empty()) {
    Browse(o, false);
    return;  // a browse button never closes the dialog
  }
  if (o.modalResult <= 0) return;
  if (m_modal) {
    result = o.modalResult;
    if (m_form) m_form->close();
  } else {
    m_action = std::to_string(o.modalResult);
  }
}

void QtDialog::Changed(DialogObject& object) {
  if (loading || !m_callbacks.objectChanged) return;
  m_callbacks.objectChanged(object.name);
}

// Handlers are stored under upper-case names, so "OnClick" is looked up as "ONCLICK". Only loading
// is checked here; callers that must stay quiet during changes made by code check programmatic
// themselves.
void QtDialog::Fire(DialogObject& object, const char* event, const DialogEventArgs& args) {
  if (loading) return;
  std::string key = event;
  // The unsigned char parameter keeps negative char values away from toupper, where they would be
  // undefined behaviour.
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::toupper(c); });
  auto found = object.handlers.find(key);
  if (found == object.handlers.end() || !found->second) return;
  DialogEventHandler handler = found->second;  // the handler may bind another one
  handler(args);
}

// An empty name means the form. Its real name is not in the map, so asking by that name finds
// nothing unless a control has the same one.
DialogObject* QtDialog::Find(std::string_view name) const {
  if (name.empty()) return m_objects.empty() ? nullptr : m_objects.front().get();
  auto found = m_byName.find(LowerAscii(name));
  return found == m_byName.end() ? nullptr : found->second;
}

// Keeps just the objects whose own widget sits directly on the container. This drops a scroll
// area's viewport, which leads to the area itself. Pages are not found on their tab widget,
// because Qt keeps them in an inner stack.
std::vector<DialogObject*> QtDialog::ObjectsOn(QWidget* container) const {
  std::vector<DialogObject*> out;
  if (!container) return out;
  std::unordered_set<DialogObject*> seen;
  for (QObject* child : container->children()) {
    DialogObject* o = ObjectOf(child);
    if (o && o->widget && o->widget->parentWidget() == container && seen.insert(o).second) out.push_back(o);
  }
  // Qt reorders a widget's children when one is raised or lowered, so creation order is restored
  // here for alignment and tab order.
  std::sort(out.begin(), out.end(), [](DialogObject* a, DialogObject* b) { return a->order < b->order; });
  return out;
}

DialogObject* QtDialog::ObjectOf(QObject* widget) const {
  auto found = m_byWidget.find(widget);
  return found == m_byWidget.end() ? nullptr : found->second;
}

// Refuses a name another control holds, but lets an object change the case of its own. An empty
// name is accepted and makes a control unreachable through Find. The form skips the map entirely.
bool QtDialog::Rename(DialogObject& object, const std::string& name) {
  if (&object != &Root() && !name.empty()) {
    DialogObject* other = Find(name);
    if (other && other != &object) return false;
  }
  if (&object != &Root()) {
    auto old = m_byName.find(LowerAscii(object.name));
    // The old entry goes before the new one is set: renaming "Ok" to "OK" uses the same key, and
    // the other order would erase the new entry.
    if (old != m_byName.end() && old->second == &object) m_byName.erase(old);
    if (!name.empty()) m_byName[LowerAscii(name)] = &object;
  }
  object.name = name;
  if (object.widget) {
    object.widget->setObjectName(ToQ(name));
    object.widget->setAccessibleName(ToQ(name));
  }
  if (object.action) object.action->setObjectName(ToQ(name));
  return true;
}

std::string QtDialog::Name() const { return m_objects.empty() ? std::string() : m_objects.front()->name; }

// Lists the controls in creation order, without the form.
std::vector<std::pair<std::string, std::string>> QtDialog::Objects() const {
  std::vector<std::pair<std::string, std::string>> list;
  for (size_t i = 1; i < m_objects.size(); ++i) list.emplace_back(m_objects[i]->name, m_objects[i]->className);
  return list;
}

std::optional<std::string> QtDialog::GetProperty(std::string_view object, std::string_view property) const {
  DialogObject* o = Find(object);
  if (!o || !m_form) return std::nullopt;
  return GetObjectProperty(const_cast<QtDialog&>(*this), *o, property);
}

// Finds the object and sets the value while programmatic is raised, which keeps list box and page
// control events from running as if a person had acted. Returns false for an unknown object or
// when the window is gone.
bool QtDialog::SetProperty(std::string_view object, std::string_view property, std::string_view value) {
  DialogObject* o = Find(object);
  if (!o || !m_form) return false;
  // A counter rather than a flag, so a property set from inside another one does not end the outer
  // one's protection early.
  ++programmatic;
  const bool ok = SetObjectProperty(*this, *o, property, value);
  --programmatic;
  return ok;
}

bool QtDialog::SetFormProperty(std::string_view object, const FormProperty& property) {
  DialogObject* o = Find(object);
  if (!o || !m_form) return false;
  ++programmatic;
  const bool ok = SetObjectFormValue(*this, *o, property);
  --programmatic;
  return ok;
}

// Gives each aligned, visible object on the container its place by cutting strips off the free
// area. Objects without an alignment keep their position. It handles this one container; nested
// ones need a call of their own.
void QtDialog::Realign(QWidget* container) {
  if (!container) return;
  // The tab widget places only the page it shows; the other pages take the same place, so their
  // sizes read alike and their aligned objects are laid out before they are shown.
  if (DialogObject* page = ObjectOf(container); page && page->kind == ControlKind::TabSheet && page->parent) {
    if (auto* tabs = qobject_cast<QTabWidget*>(page->parent->widget.data()); tabs && tabs->currentWidget() == container)
      for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i) != container) tabs->widget(i)->setGeometry(container->geometry());
  }
  QRect area = container->contentsRect();
  // Moves the area down by half a text line to clear the caption: with a font 14 high, by 7.
  if (auto* group = qobject_cast<QGroupBox*>(container)) area.adjust(0, group->fontMetrics().height() / 2, 0, 0);
  std::vector<DialogObject*> children;
  for (DialogObject* o : ObjectsOn(container))
    if (o->align != AlignKind::None && !IsMenuKind(o->kind) && o->kind != ControlKind::TabSheet &&
        !o->widget->isHidden())
      children.push_back(o);
  // The pass order decides who gets the corners. In a client area of 535 by 255, a status bar 19
  // high takes the full width at y 236; a left splitter 3 wide then gets a height of 236, and a
  // client-aligned control gets the remaining 532 by 236 at x 3. Within one pass, creation order
  // counts.
  for (AlignKind pass : {AlignKind::Top, AlignKind::Bottom, AlignKind::Left, AlignKind::Right, AlignKind::Client}) {
    for (DialogObject* o : children) {
      if (o->align != pass) continue;
      QWidget* w = o->widget;
      int edge = -1;
      switch (pass) {
        case AlignKind::Top:
          w->setGeometry(area.x(), area.y(), area.width(), w->height());
          area.setTop(area.top() + w->height());
          edge = 2;
          break;
        case AlignKind::Bottom:
          // QRect's bottom is the last row inside, one less than y plus height, hence the added 1.
          // The right edge works the same way.
          w->setGeometry(area.x(), area.bottom() + 1 - w->height(), area.width(), w->height());
          area.setBottom(area.bottom() - w->height());
          edge = 3;
          break;
        case AlignKind::Left:
          w->setGeometry(area.x(), area.y(), w->width(), area.height());
          area.setLeft(area.left() + w->width());
          edge = 0;
          break;
        case AlignKind::Right:
          w->setGeometry(area.right() + 1 - w->width(), area.y(), w->width(), area.height());
          area.setRight(area.right() - w->width());
          edge = 1;
          break;
        default:
          // Strips larger than the container can leave a negative remainder, which is cut to zero
          // here.
          w->setGeometry(area.x(), area.y(), std::max(0, area.width()), std::max(0, area.height()));
          break;
      }
      // A splitter learns which edge it was put against so that a drag can find the sibling it
      // resizes. One aligned as client has no edge and keeps its earlier setting.
      if (auto* bar = dynamic_cast<SplitterBar*>(w); bar && edge >= 0) bar->SetEdge(edge);
    }
  }
}

// Works out the window flags afresh from the border, icon and form style values. With borderStyle
// 3 and borderIcons 7, the close button is set but the minimize and maximize buttons are not.
void QtDialog::ApplyWindowFlags() {
  if (!m_form) return;
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (borderStyle == 4 || borderStyle == 5) flags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (borderStyle == 3) flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (borderIcons & 1) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if ((borderIcons & 2) && borderStyle != 3) flags |= Qt::WindowMinimizeButtonHint;
  if ((borderIcons & 4) && borderStyle != 3) flags |= Qt::WindowMaximizeButtonHint;
  if (borderStyle == 0) flags |= Qt::FramelessWindowHint;
  if (formStyle == 3) flags |= Qt::WindowStaysOnTopHint;
  // Qt hides a window when its flags change, so its state is noted here and it is shown again at
  // the end. Unchanged flags are not set, which avoids that flicker.
  const bool shown = m_form->isVisible();
  if (m_form->windowFlags() != flags) m_form->setWindowFlags(flags);
  // Single, dialog and tool borders cannot be dragged to another size.
  const bool fixed = borderStyle == 0 || borderStyle == 1 || borderStyle == 3 || borderStyle == 4;
  // Old limits are lifted first; otherwise a size fixed under an earlier border style would stay
  // in force after a change to a sizable one.
  m_form->setMinimumSize(0, 0);
  m_form->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  if (fixed) m_form->setFixedSize(m_form->size());
  if (shown && !m_form->isVisible()) m_form->show();
}

// Starts from the widget's present palette, so a colour that is unset or invalid leaves that part
// as it was. Fields and lists paint their background with Base and buttons with Button, so setting
// Window on them would not colour them.
void QtDialog::ApplyColour(DialogObject& o) {
  QWidget* w = o.widget;
  if (!w) return;
  QPalette palette = w->palette();
  QPalette::ColorRole role = QPalette::Window;
  switch (o.kind) {
    case ControlKind::Edit: case ControlKind::Memo: case ControlKind::ListBox: case ControlKind::ComboBox:
      role = QPalette::Base;
      break;
    case ControlKind::Button: role = QPalette::Button; break;
    default: break;
  }
  const QColor colour = o.colour ? ToQColor(*o.colour) : QColor();
  if (colour.isValid()) {
    palette.setColor(role, colour);
    if (role == QPalette::Window) {
      // Labels and pictures over another colour show it through unless they are opaque.
      w->setAutoFillBackground(!o.transparent);
    }
  }
  const QColor text = o.fontColour ? ToQColor(*o.fontColour) : QColor();
  if (text.isValid())
    for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) palette.setColor(r, text);
  w->setPalette(palette);
}

// Walks the controls depth first, a container before its contents. Siblings go by tabOrder;
// negative values sort last and ties keep creation order, so the orders -1, 1, 0 give the third,
// second, then first control.
std::vector<QWidget*> QtDialog::TabChain() const {
  std::vector<QWidget*> chain;
  std::function<void(QWidget*)> visit = [&](QWidget* container) {
    std::vector<DialogObject*> children;
    for (DialogObject* o : ObjectsOn(container))
      if (!IsMenuKind(o->kind)) children.push_back(o);
    std::stable_sort(children.begin(), children.end(), [](DialogObject* a, DialogObject* b) {
      const unsigned ka = a->tabOrder < 0 ? 1u << 30 : static_cast<unsigned>(a->tabOrder);
      const unsigned kb = b->tabOrder < 0 ? 1u << 30 : static_cast<unsigned>(b->tabOrder);
      return ka < kb;
    });
    for (DialogObject* c : children) {
      if (c->widget->focusPolicy() & Qt::TabFocus) chain.push_back(c->widget);
      // Pages are visited by index, since ObjectsOn does not find them on the tab widget.
      if (auto* tabs = qobject_cast<QTabWidget*>(c->widget.data())) {
        for (int i = 0; i < tabs->count(); ++i) visit(tabs->widget(i));
      } else {
        visit(c->widget);
      }
    }
  };
  visit(m_form->Client());
  return chain;
}

void QtDialog::ApplyTabOrder() {
  const std::vector<QWidget*> chain = TabChain();
  // Links each widget to the next one. Writing i + 1 on the left keeps an empty chain from
  // wrapping round, as size() - 1 would.
  for (size_t i = 0; i + 1 < chain.size(); ++i) QWidget::setTabOrder(chain[i], chain[i + 1]);
}

// Applies to labels and pictures only. A wrapping label keeps its width and takes the height its
// text needs; others take the size of their text. A picture without an image keeps its size.
void QtDialog::AdjustAutoSize(DialogObject& o) {
  if (!o.autoSize || !o.widget) return;
  if (o.kind == ControlKind::Label) {
    auto* label = qobject_cast<QLabel*>(o.widget.data());
    if (label->wordWrap()) {
      label->resize(label->width(), label->heightForWidth(label->width()));
    } else {
      label->resize(label->sizeHint());
    }
  } else if (o.kind == ControlKind::Image) {
    const QImage& image = static_cast<PictureBox*>(o.widget.data())->Image();
    if (!image.isNull()) o.widget->resize(image.size());
  }
}

// Waits without QDialog's own exec, so the engine's waiter goes on running in slices. A false from
// the waiter cancels the dialog. The guard notices if the dialog is destroyed during the wait,
// which counts as not accepted.
bool QtDialog::RunNested(QDialog* dialog) {
  QPointer<QDialog> guard(dialog);
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->show();
  while (guard && guard->isVisible()) {
    if (m_waiterUi && m_waiterUi->waiter()) {
      if (!m_waiterUi->waiter()(Ui::kWaitSliceMs)) {
        guard->reject();
        break;
      }
    } else {
      ServeEvents();
      QThread::msleep(5);
    }
  }
  return guard && guard->result() == QDialog::Accepted;
}

// With wait false the dialog opens and the call returns true at once, which says nothing about the
// choice; the path arrives later through the signal. With wait true it blocks and returns whether
// the person accepted.
bool QtDialog::Browse(DialogObject& button, bool wait) {
  auto* dialog = new QFileDialog(m_form);
  // When waiting, the dialog must outlive its closing, because the chosen files are read from it
  // afterwards; it is then deleted at the end.
  dialog->setAttribute(Qt::WA_DeleteOnClose, !wait);
  dialog->setObjectName("dlgBrowse");
  const bool folder = button.browseStyle == 2;
  if (folder) {
    dialog->setWindowTitle(wait ? "Folders" : "Browse For Folder");
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
  } else {
    dialog->setNameFilters(NameFilters(button.filter.empty() ? "All Files|*.*" : button.filter));
    if (button.browseStyle == 1) {
      dialog->setAcceptMode(QFileDialog::AcceptSave);
      dialog->setFileMode(QFileDialog::AnyFile);
    } else {
      dialog->setFileMode(QFileDialog::ExistingFile);
    }
  }
  if (!button.initialDir.empty()) dialog->setDirectory(ToQ(button.initialDir));
  if (!button.filename.empty() && !folder) dialog->selectFile(ToQ(button.filename));
  DialogObject* edit = button.browseEdit.empty() ? nullptr : Find(button.browseEdit);
  DialogObject* b = &button;
  // Stores the path on the button and shows it in the linked edit or combo box. Any other kind of
  // linked object is left alone.
  auto take = [this, b, edit](const QString& path) {
    b->filename = FromQ(path);
    if (edit && edit->kind == ControlKind::Edit && edit->widget)
      qobject_cast<QLineEdit*>(edit->widget.data())->setText(path);
    else if (edit && edit->kind == ControlKind::ComboBox && edit->widget)
      qobject_cast<QComboBox*>(edit->widget.data())->setEditText(path);
    // Whatever result the press may have set, the dialog stays open.
    result = 0;
  };
  if (!wait) {
    QObject::connect(dialog, &QFileDialog::fileSelected, m_form, take);
    dialog->open();
    return true;
  }
  const bool accepted = RunNested(dialog);
  if (accepted && !dialog->selectedFiles().isEmpty()) {
    take(dialog->selectedFiles().front());
  } else if (folder) {
    // A cancelled folder choice clears the earlier path, while a cancelled file choice keeps it.
    button.filename.clear();
  }
  delete dialog;
  return accepted;
}

// A position of 4 or more centres the window on every show: a frame 541 wide on a screen 1920 wide
// starting at 0 lands at x 689. Positions 0 and 3 use left and top on the first show only, so a
// window that was moved stays where it was put.
void QtDialog::PlaceOnShow() {
  const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                        : QRect(0, 0, 1024, 768);
  const bool centre = position >= 4;
  if (centre) {
    const QSize frame = m_form->frameGeometry().size();
    m_form->move(screen.x() + (screen.width() - frame.width()) / 2, screen.y() + (screen.height() - frame.height()) / 2);
  } else if (!m_shownOnce && (position == 0 || position == 3)) {
    m_form->move(left, top);
  }
  m_shownOnce = true;
}

// The control that has the keyboard when the dialog appears: the one ActiveControl names, else
// the one that had it when the dialog was last shown, else the first in the tab order (the
// toolkit's dialogs would pick the default button).
QWidget* QtDialog::FocusOnShow() const {
  if (DialogObject* named = activeControl.empty() ? nullptr : Find(activeControl); named && named->widget)
    return named->widget;
  QWidget* last = m_form->focusWidget();
  // Skips the form itself and inner widgets that belong to no object, so the search goes on to the
  // tab order.
  if (last && last != m_form && ObjectOf(last)) return last;
  std::vector<QWidget*> chain = TabChain();
  // isVisibleTo asks whether the control would show once the form does; plain isVisible is false
  // for all of them while the form is hidden.
  for (QWidget* w : chain)
    if (w->isEnabled() && !w->isHidden() && w->isVisibleTo(m_form)) return w;
  return nullptr;
}

void QtDialog::ShowModeless() {
  if (!m_form) return;
  if (m_form->isVisible() && m_form->isModal()) return;  // already shown modally further up
  m_modal = false;
  PlaceOnShow();
  // Chosen before show, because showing a dialog can itself move the focus and hide which control
  // had it last.
  QWidget* focus = FocusOnShow();
  m_form->show();
  if (focus) focus->setFocus(Qt::ActiveWindowFocusReason);
  m_form->raise();
  m_form->activateWindow();
}

// Blocks until the window is hidden or destroyed, then returns the button's result, or 2 when
// there is none. It also returns 2 at once if the window is gone or a modal run is already under
// way.
int QtDialog::ShowModal() {
  if (!m_form || m_modal) return 2;
  if (m_form->isVisible()) m_form->hide();  // the modality of a shown window cannot change
  // Cleared so that a result left by an earlier run cannot be taken for this one's.
  result = 0;
  m_modal = true;
  QPointer<DialogForm> guard(m_form);
  guard->setWindowModality(Qt::ApplicationModal);
  PlaceOnShow();
  QWidget* focus = FocusOnShow();
  guard->show();
  if (focus) focus->setFocus(Qt::ActiveWindowFocusReason);
  guard->raise();
  guard->activateWindow();
  while (guard && guard->isVisible()) {
    if (m_waiterUi && m_waiterUi->waiter()) {
      if (!m_waiterUi->waiter()(Ui::kWaitSliceMs)) {
        guard->close();
        break;
      }
    } else {
      ServeEvents();
      QThread::msleep(5);
    }
  }
  // The form is deleted along with this object, so once the guard is empty no member may be
  // touched, not even to reset m_modal.
  if (!guard) return 2;
  m_modal = false;
  guard->setWindowModality(Qt::NonModal);
  ServeEvents();
  return result > 0 ? result : 2;
}

bool QtDialog::Visible() const { return m_form && m_form->isVisible(); }

void QtDialog::Close() {
  if (m_form && m_form->isVisible()) m_form->close();
}

// Runs on each way of closing. A result that a button has already set is kept, so modalResult 1
// comes back as 1; the close box leaves result at 0 and it becomes 2. The action becomes "2" after
// the OnClose handler has run, replacing what that handler may have set.
void QtDialog::FormClosing() {
  Fire(Root(), "OnClose", {{"Action", 1}});
  m_action = "2";
  if (m_modal && result <= 0) result = 2;
}

void QtDialog::FormShown() { Fire(Root(), "OnShow"); }

// Enter presses the first default button and Escape the first cancel button, in creation order,
// passing over hidden or disabled ones. Without a cancel button, Escape closes a modal dialog and
// is left unused in a modeless one.
bool QtDialog::FormKey(int key) {
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  const bool escape = key == Qt::Key_Escape;
  if (!enter && !escape) return false;
  for (auto& o : m_objects) {
    if (o->kind != ControlKind::Button || !o->widget || !o->widget->isVisible() || !o->widget->isEnabled()) continue;
    if ((enter && o->isDefault) || (escape && o->isCancel)) {
      // click sends the usual signal, so the press goes through ButtonClicked like one made with
      // the mouse.
      qobject_cast<QPushButton*>(o->widget.data())->click();
      return true;
    }
  }
  if (escape && m_modal) {
    m_form->close();
    return true;
  }
  return false;
}

// Gives 0 for unknown objects and for the kinds listed below. For others, winId makes Qt create a
// native window for the control if it has none yet.
unsigned long QtDialog::Handle(std::string_view object) const {
  DialogObject* o = Find(object);
  if (!o || !o->widget || !m_form) return 0;
  switch (o->kind) {
    case ControlKind::Label: case ControlKind::Image: case ControlKind::Splitter: case ControlKind::MainMenu:
    case ControlKind::MenuItem:
      return 0;
    default: break;
  }
  return static_cast<unsigned long>(o->widget->winId());
}

// An empty object name means every control but not the form. An empty family, a size of 0 or less
// and a style outside 0 to 4 keep the present value, while the colour is always replaced on
// widgets. Returns whether any object matched.
bool QtDialog::SetFont(std::string_view object, std::string_view name, int size, int style, long colour) {
  bool any = false;
  for (size_t i = 1; i < m_objects.size(); ++i) {
    DialogObject& o = *m_objects[i];
    if (!object.empty() && !EqualsNoCase(o.name, object)) continue;
    if (o.kind == ControlKind::MainMenu) continue;
    QFont font = o.widget ? o.widget->font() : o.action ? o.action->font() : QFont();
    if (!name.empty()) font.setFamily(ToQ(name));
    if (size > 0) font.setPointSize(size);
    if (style >= 0 && style <= 4) {
      // The styles exclude one another: 1 sets bold and clears the other three, and 0 clears all
      // four.
      font.setBold(style == 1);
      font.setItalic(style == 2);
      font.setUnderline(style == 3);
      font.setStrikeOut(style == 4);
    }
    if (o.widget) {
      o.widget->setFont(font);
      o.fontColour = colour;
      ApplyColour(o);
      // The new font changes how much room the text needs, so this comes after the font is set.
      AdjustAutoSize(o);
    } else if (o.action) {
      o.action->setFont(font);
    }
    any = true;
  }
  return any;
}

// Here an empty name means the form alone, unlike in SetFont, where it means all the controls.
bool QtDialog::SetColor(std::string_view object, long colour) {
  bool any = false;
  if (object.empty()) {
    Root().colour = colour;
    ApplyColour(Root());
    return true;
  }
  for (size_t i = 1; i < m_objects.size(); ++i) {
    DialogObject& o = *m_objects[i];
    if (!EqualsNoCase(o.name, object) || !o.widget) continue;
    o.colour = colour;
    ApplyColour(o);
    any = true;
  }
  return any;
}

// The form is activated as a window, while a control gets the keyboard focus. Objects not on
// screen are skipped, so the result is false while the dialog is hidden.
bool QtDialog::Focus(std::string_view object) {
  bool any = false;
  for (auto& o : m_objects) {
    if (!(object.empty() ? o.get() == &Root() : EqualsNoCase(o->name, object)) || !o->widget) continue;
    if (!o->widget->isVisible()) continue;
    if (o.get() == &Root()) m_form->activateWindow();
    else o->widget->setFocus(Qt::OtherFocusReason);
    any = true;
  }
  return any;
}

bool QtDialog::SetVisible(std::string_view object, bool visible) {
  bool any = false;
  for (auto& o : m_objects) {
    if (!(object.empty() ? o.get() == &Root() : EqualsNoCase(o->name, object))) continue;
    // The call stands before the || so that it runs for every match; with any first, later objects
    // would be skipped after one success.
    any = SetObjectProperty(*this, *o, "Visible", BooleanText(visible)) || any;
  }
  return any;
}

// An empty object name binds to the form. An unknown one fails with a reason, and the handler is
// then dropped.
bool QtDialog::BindEvent(std::string_view object, std::string_view event, DialogEventHandler handler,
                         std::string* reason) {
  DialogObject* o = Find(object);
  if (!o) {
    if (reason) *reason = "no object " + std::string(object);
    return false;
  }
  return BindObjectEvent(*this, *o, event, std::move(handler), reason);
}

}  // namespace tw::platform::qt
