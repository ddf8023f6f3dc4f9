// A script-defined dialog as a Qt window: its objects, the values the engine keeps beside the
// widgets, showing (modeless and modal through the engine's waiter), the action and events.
#pragma once

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dialogs.h"
#include "platform/qt/dialog_widgets.h"
#include "platform/ui.h"

namespace tw::platform::qt {

// The control classes a dialog is built from; the dialog window itself is Form.
enum class ControlKind {
  Form, Label, Edit, Memo, Button, CheckBox, ListBox, ComboBox, Image, RadioGroup, ProgressBar,
  PageControl, TabSheet, Panel, Splitter, StatusBar, MainMenu, MenuItem,
};
constexpr unsigned KindBit(ControlKind kind) { return 1u << static_cast<unsigned>(kind); }
// The kind of a class name ("TEdit", "tVRButton", any case); nothing for other classes.
std::optional<ControlKind> KindOfClass(std::string_view className);

enum class AlignKind { None, Top, Bottom, Left, Right, Client };

// One object of a dialog: its widget (or menu action) and what the engine keeps beside it.
struct DialogObject {
  std::string name;
  std::string className;
  ControlKind kind = ControlKind::Label;
  DialogObject* parent = nullptr;  // the form has none
  size_t order = 0;                // place among the dialog's objects, the form 0
  QPointer<QWidget> widget;        // the control; for the form, its window
  QPointer<QAction> action;        // menu items
  QPointer<QMenu> menu;            // menu items with items of their own

  long tag = 0;
  std::string hint;
  bool showHint = false;
  std::optional<long> colour;      // as set: numbers or system colours
  std::optional<long> fontColour;
  std::string fontCharset;
  int tabOrder = -1;
  AlignKind align = AlignKind::None;
  bool autoSize = false;
  bool transparent = false;
  bool wordWrap = false;
  int scrollBars = 0;
  int maxLength = 0;
  std::string passwordChar;
  int step = 10;
  int style = 0;  // Style of combo boxes and page controls
  bool sorted = false;
  int bevelOuter = 2;
  // Pictures: the file a picture was loaded from and the hex dump it was given.
  std::string pictureFile;
  std::string bitmapData;
  std::string pictureHex;
  bool stretch = false, center = false, proportional = false;
  // Buttons.
  int modalResult = 0;
  bool isDefault = false, isCancel = false;
  std::string browseEdit, filename, initialDir, filter;
  int browseStyle = 0;  // fbOpen, fbSave, fbFolder

  std::map<std::string, DialogEventHandler> handlers;  // by event name, upper case
};

class QtDialog final : public DialogWindow, public FormHost {
 public:
  // waiterUi: whose waiter a modal showing turns (it outlives the dialog).
  QtDialog(const Ui* waiterUi, DialogCallbacks callbacks);
  ~QtDialog() override;

  // Builds the objects of the form tree; false with the reason on an unknown class.
  bool Build(const FormObject& form, std::string* reason);

  std::string Name() const override;
  std::vector<std::pair<std::string, std::string>> Objects() const override;
  std::optional<std::string> GetProperty(std::string_view object, std::string_view property) const override;
  bool SetProperty(std::string_view object, std::string_view property, std::string_view value) override;
  bool SetFormProperty(std::string_view object, const FormProperty& property) override;
  void ShowModeless() override;
  int ShowModal() override;
  bool Visible() const override;
  void Close() override;
  std::string Action() const override { return m_action; }
  void SetAction(std::string action) override { m_action = std::move(action); }
  unsigned long Handle(std::string_view object) const override;
  bool SetFont(std::string_view object, std::string_view name, int size, int style, long colour) override;
  bool SetColor(std::string_view object, long colour) override;
  bool Focus(std::string_view object) override;
  bool SetVisible(std::string_view object, bool visible) override;
  bool BindEvent(std::string_view object, std::string_view event, DialogEventHandler handler,
                 std::string* reason) override;

  // For the property table and the events.
  DialogForm* Form() const { return m_form; }
  DialogObject& Root() { return *m_objects.front(); }
  DialogObject* Find(std::string_view name) const;
  DialogObject* ObjectOf(QObject* widget) const;
  const std::vector<std::unique_ptr<DialogObject>>& AllObjects() const { return m_objects; }
  // The widget the object's children go on (the client area for the form).
  QWidget* ContainerOf(DialogObject& object) const;
  void Realign(QWidget* container);
  void ApplyWindowFlags();
  void ApplyColour(DialogObject& object);
  void ApplyTabOrder();
  std::vector<QWidget*> TabChain() const;
  void AdjustAutoSize(DialogObject& object);
  bool Rename(DialogObject& object, const std::string& name);
  // Runs a modal Qt dialog (a browse dialog) through the engine's waiter; true when accepted.
  bool RunNested(QDialog* dialog);
  // Opens the browse dialog of a button; the chosen path goes to Filename (and its edit).
  bool Browse(DialogObject& button, bool wait);
  void Fire(DialogObject& object, const char* event, const DialogEventArgs& args = {});
  void Changed(DialogObject& object);
  // While the engine itself changes values, click notices stay quiet.
  int programmatic = 0;
  bool loading = false;

  // Form properties.
  int position = 2;  // poDefaultPosOnly
  int borderStyle = 2;
  unsigned borderIcons = 7;  // biSystemMenu, biMinimize, biMaximize
  int formStyle = 0;
  bool onTaskBar = false;
  bool autoScroll = false;
  bool keyPreview = false;
  bool iconLoaded = false;
  int left = 0, top = 0;
  std::string menuName;
  std::string activeControl;
  int result = 0;

  // FormHost
  void FormClosing() override;
  void FormShown() override;
  bool FormKey(int key) override;

 private:
  DialogObject* AddObject(const FormObject& clause, DialogObject* parent, std::string* reason);
  void CreateWidget(DialogObject& object, DialogObject* parent);
  void Connect(DialogObject& object);
  void ButtonClicked(DialogObject& object);
  void Clicked(DialogObject& object);
  void PlaceOnShow();
  QWidget* FocusOnShow() const;
  std::string UniqueName(const DialogObject& object) const;
  void ApplyProperties(DialogObject& object, const std::vector<FormProperty>& properties, bool deferred);
  // The objects whose widgets sit directly on `container`, in the dialog's order.
  std::vector<DialogObject*> ObjectsOn(QWidget* container) const;

  const Ui* m_waiterUi;
  DialogCallbacks m_callbacks;
  QPointer<DialogForm> m_form;
  QObject* m_filter = nullptr;
  std::vector<std::unique_ptr<DialogObject>> m_objects;  // the form first
  std::unordered_map<QObject*, DialogObject*> m_byWidget;
  std::unordered_map<std::string, DialogObject*> m_byName;  // lower-case name: the first object of that name
  std::string m_action;
  bool m_shownOnce = false;
  bool m_modal = false;
};

}  // namespace tw::platform::qt
