// The accessible objects below a frame: the application's cache where it is complete, live calls
// elsewhere, all of them pipelined.
#include "platform/x11/x11_accessibility_tree.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/x11/x11_accessibility_messages.h"
#include "platform/x11/x11_accessibility_names.h"
#include "platform/x11/x11_accessibility_pipeline.h"

namespace tw::platform::x11 {

namespace {

constexpr std::string_view kNullPath = "/org/a11y/atspi/null";
// Calls in flight at once: enough to keep the application busy, few enough that its answers
// never pile up in the socket.
constexpr size_t kWindow = 64;

// The cache's entry: object, application, parent, index, child count, interfaces, name, role,
// description, states.
constexpr const char* kCacheSignature = "a((so)(so)(so)iiassusau)";

struct CachedItem {
  std::string path;
  std::string parentPath;
  int index = -1;
  int childCount = 0;
  uint32_t interfaces = 0;
  std::string name;
  uint32_t role = 0;
  uint64_t states = 0;
};

struct Node {
  std::string bus, path;
  int index = 0;
  bool known = false;   // the object answered for its role: it lives
  bool failed = false;  // it did not
  AccessibleInfo info;
  std::vector<Node*> children;
};

class TreeReader {
 public:
  explicit TreeReader(const TreeRequest& request) : m_request(request), m_pipe(request.timeoutMs, kWindow) {}

  std::vector<TreeObject> Read(const StopCheck& stop) {
    Node* frame = NewNode(m_request.appName, m_request.framePath, 0);
    Queue(m_request.appName, NewCall(m_request.appName, "/org/a11y/atspi/cache", "org.a11y.atspi.Cache", "GetItems"),
          [this, frame](DBusMessage* answer) {
            TakeCache(answer);
            auto cached = m_cache.find(frame->path);
            if (cached != m_cache.end() && cached->second.childCount >= 0) {
              frame->info.childCount = cached->second.childCount;
              Expand(frame);
            } else {
              ExpandByLiveCount(frame);
            }
          });
    int turns = 0;
    m_pipe.Run([&] { return stop && ++turns % 16 == 0 && stop(); });
    return Emit(frame);
  }

 private:
  Node* NewNode(const std::string& bus, const std::string& path, int index) {
    m_nodes.emplace_back();
    Node* n = &m_nodes.back();
    n->bus = bus;
    n->path = path;
    n->index = index;
    return n;
  }

  DBusConnection* BusFor(const std::string& name) const {
    return name == m_request.appName && m_request.appBus ? m_request.appBus : m_request.sharedBus;
  }

  void Queue(const std::string& bus, DBusMessage* call, CallPipeline::OnAnswer onAnswer) {
    m_pipe.Queue(BusFor(bus), call, std::move(onAnswer));
  }

  bool Full() const { return m_nodes.size() > m_request.maxObjects; }

  // The cache, when the application keeps one in the form read here; a missing or foreign cache
  // only means that every object is asked for live.
  void TakeCache(DBusMessage* answer) {
    if (!answer || !dbus_message_has_signature(answer, kCacheSignature)) return;
    m_bridgeCache = true;
    DBusMessageIter it, items;
    dbus_message_iter_init(answer, &it);
    dbus_message_iter_recurse(&it, &items);
    while (dbus_message_iter_get_arg_type(&items) == DBUS_TYPE_STRUCT) {
      DBusMessageIter f;
      dbus_message_iter_recurse(&items, &f);
      CachedItem item;
      std::string bus, parentBus;
      int32_t index = -1, childCount = 0;
      bool ok = RefAt(f, bus, item.path) && dbus_message_iter_next(&f) && dbus_message_iter_next(&f) &&
                RefAt(f, parentBus, item.parentPath) && dbus_message_iter_next(&f) &&
                Int32At(f, index) && dbus_message_iter_next(&f) &&
                Int32At(f, childCount) && dbus_message_iter_next(&f);
      if (ok) {
        item.index = index;
        item.childCount = childCount;
        item.interfaces = InterfacesAt(f);
        ok = dbus_message_iter_next(&f) && StringAt(f, item.name) && dbus_message_iter_next(&f) &&
             Uint32At(f, item.role) && dbus_message_iter_next(&f) && dbus_message_iter_next(&f);
        if (ok) item.states = StatesAt(f);
      }
      // Objects of other applications are asked for live.
      if (ok && bus == m_request.appName && parentBus == m_request.appName) m_cache.emplace(item.path, std::move(item));
      dbus_message_iter_next(&items);
    }
    for (const auto& [path, item] : m_cache) m_cachedChildren[item.parentPath].push_back(&item);
    for (auto& [path, children] : m_cachedChildren) {
      std::sort(children.begin(), children.end(), [](const CachedItem* a, const CachedItem* b) { return a->index < b->index; });
    }
  }

  // The cached children of a node, when the cache holds every one of them at its own index.
  const std::vector<const CachedItem*>* CompleteCachedChildren(const Node* n) const {
    if (n->bus != m_request.appName) return nullptr;
    auto found = m_cachedChildren.find(n->path);
    if (found == m_cachedChildren.end() || static_cast<int>(found->second.size()) != n->info.childCount) return nullptr;
    for (size_t i = 0; i < found->second.size(); ++i) {
      if (found->second[i]->index != static_cast<int>(i)) return nullptr;
    }
    return &found->second;
  }

  void FillFromCache(Node* n, const CachedItem& item) {
    n->known = true;
    n->info.name = item.name;
    n->info.states = StateBits(item.states);
    n->info.interfaces = item.interfaces;
    n->info.childCount = item.childCount;
    if (std::optional<std::string> role = RoleName(item.role)) {
      n->info.role = *role;
    } else {
      AskRoleName(n);
    }
  }

  // A node's children: from the cache when it has them all, otherwise from the application.
  // Cached children are expanded from a list rather than recursively: a cache whose parents
  // form a loop would otherwise nest as deep as the walk's bound.
  void Expand(Node* n) {
    m_toExpand.push_back(n);
    if (m_expanding) return;
    m_expanding = true;
    while (!m_toExpand.empty()) {
      Node* next = m_toExpand.back();
      m_toExpand.pop_back();
      ExpandOne(next);
    }
    m_expanding = false;
  }

  void ExpandOne(Node* n) {
    if (n->info.childCount <= 0 || Full()) return;
    const int count = std::min(n->info.childCount, m_request.maxChildren);
    if (const auto* cached = CompleteCachedChildren(n)) {
      for (int i = 0; i < count && !Full(); ++i) Adopt(n, n->bus, (*cached)[i]->path, i);
      return;
    }
    // An object with more children than the walk reads (a spreadsheet's cells) is asked for one
    // child at a time up to the bound, rather than for all of them in one answer.
    if (n->info.childCount <= m_request.maxChildren) {
      Queue(n->bus, NewCall(n->bus, n->path, kAccessibleIface, "GetChildren"), [this, n, count](DBusMessage* answer) {
        DBusMessageIter it;
        if (!FirstArgument(answer, it)) return;
        int i = 0;
        ForEachRef(it, [&](const std::string& bus, const std::string& path) {
          if (i >= count || Full()) return false;
          Adopt(n, bus, path, i++);
          return true;
        });
      });
      return;
    }
    for (int i = 0; i < count; ++i) {
      DBusMessage* call = NewCall(n->bus, n->path, kAccessibleIface, "GetChildAtIndex");
      dbus_int32_t index = i;
      dbus_message_append_args(call, DBUS_TYPE_INT32, &index, DBUS_TYPE_INVALID);
      Queue(n->bus, call, [this, n, i](DBusMessage* answer) {
        DBusMessageIter it;
        std::string bus, path;
        if (!Full() && FirstArgument(answer, it) && RefAt(it, bus, path)) Adopt(n, bus, path, i);
      });
    }
  }

  void Adopt(Node* parent, const std::string& bus, const std::string& path, int index) {
    // A reference naming no valid application is skipped like the null object.
    if (path == kNullPath || !dbus_validate_bus_name(bus.c_str(), nullptr)) return;
    Node* child = NewNode(bus, path, index);
    parent->children.push_back(child);
    auto cached = bus == m_request.appName ? m_cache.find(path) : m_cache.end();
    if (cached != m_cache.end()) {
      FillFromCache(child, cached->second);
      AskFields(child);
      // A count of -1 says the application does not keep the children (a combo box's menu).
      if (child->info.childCount >= 0) {
        Expand(child);
      } else {
        ExpandByLiveCount(child);
      }
    } else {
      AskLive(child);
    }
  }

  // Role, name, states, interfaces and child count of an object the cache does not hold; its
  // fields and children are asked for once the last of these has come.
  void AskLive(Node* n) {
    Queue(n->bus, NewCall(n->bus, n->path, kAccessibleIface, "GetRole"), [this, n](DBusMessage* answer) {
      DBusMessageIter it;
      uint32_t role = 0;
      if (!FirstArgument(answer, it) || !Uint32At(it, role)) {
        n->failed = true;
        return;
      }
      n->known = true;
      if (std::optional<std::string> name = RoleName(role)) {
        n->info.role = *name;
      } else {
        AskRoleName(n);
      }
    });
    Queue(n->bus, NewCall(n->bus, n->path, kAccessibleIface, "GetState"), [n](DBusMessage* answer) {
      DBusMessageIter it;
      if (FirstArgument(answer, it)) n->info.states = StateBits(StatesAt(it));
    });
    Queue(n->bus, NewCall(n->bus, n->path, kAccessibleIface, "GetInterfaces"), [n](DBusMessage* answer) {
      DBusMessageIter it;
      if (FirstArgument(answer, it)) n->info.interfaces = InterfacesAt(it);
    });
    // Name and child count in one answer where the application is known to give all properties
    // at once: those that keep the cache read here (the toolkits' common bridge). Others are
    // asked for each; Qt 6, for one, reads a property name that GetAll does not send and may
    // crash on it.
    if (!m_bridgeCache || n->bus != m_request.appName || m_withoutGetAll.count(n->bus)) {
      AskNameAndCount(n);
      return;
    }
    DBusMessage* all = NewCall(n->bus, n->path, "org.freedesktop.DBus.Properties", "GetAll");
    const char* iface = kAccessibleIface;
    dbus_message_append_args(all, DBUS_TYPE_STRING, &iface, DBUS_TYPE_INVALID);
    Queue(n->bus, all, [this, n](DBusMessage* answer) {
      if (!answer) {
        m_withoutGetAll.insert(n->bus);
        if (!n->failed) AskNameAndCount(n);
        return;
      }
      DBusMessageIter it, entries;
      if (dbus_message_iter_init(answer, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_ARRAY) {
        dbus_message_iter_recurse(&it, &entries);
        while (dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY) {
          DBusMessageIter entry, value;
          dbus_message_iter_recurse(&entries, &entry);
          std::string key;
          if (StringAt(entry, key) && dbus_message_iter_next(&entry) &&
              dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_VARIANT) {
            dbus_message_iter_recurse(&entry, &value);
            int32_t count = 0;
            if (key == "Name") StringAt(value, n->info.name);
            if (key == "ChildCount" && Int32At(value, count)) n->info.childCount = std::max(0, count);
          }
          dbus_message_iter_next(&entries);
        }
      }
      Complete(n);
    });
  }

  void AskNameAndCount(Node* n) {
    Queue(n->bus, PropertyCall(n->bus, n->path, "Name"), [n](DBusMessage* answer) {
      DBusMessageIter it;
      if (FirstArgument(answer, it)) StringAt(it, n->info.name);
    });
    Queue(n->bus, PropertyCall(n->bus, n->path, "ChildCount"), [this, n](DBusMessage* answer) {
      DBusMessageIter it;
      int32_t count = 0;
      if (FirstArgument(answer, it) && Int32At(it, count)) n->info.childCount = std::max(0, count);
      Complete(n);
    });
  }

  // Everything every walk gives has come: the fields asked for and the children follow.
  void Complete(Node* n) {
    if (n->failed) return;
    AskFields(n);
    Expand(n);
  }

  void ExpandByLiveCount(Node* n) {
    n->info.childCount = 0;
    Queue(n->bus, PropertyCall(n->bus, n->path, "ChildCount"), [this, n](DBusMessage* answer) {
      DBusMessageIter it;
      int32_t count = 0;
      if (FirstArgument(answer, it) && Int32At(it, count)) n->info.childCount = std::max(0, count);
      Expand(n);
    });
  }

  void AskRoleName(Node* n) {
    Queue(n->bus, NewCall(n->bus, n->path, kAccessibleIface, "GetRoleName"), [n](DBusMessage* answer) {
      DBusMessageIter it;
      if (FirstArgument(answer, it)) StringAt(it, n->info.role);
    });
  }

  // The fields the walk asked for beyond what every walk gives.
  void AskFields(Node* n) {
    const uint32_t fields = m_request.fields;
    const AccessibleInfo& info = n->info;
    const bool wantText = (fields & kFieldText) ||
                          ((fields & kFieldControlText) && (info.name.empty() || (info.interfaces & kIfaceEditableText)));
    if (wantText && (info.interfaces & kIfaceText)) {
      DBusMessage* call = NewCall(n->bus, n->path, "org.a11y.atspi.Text", "GetText");
      dbus_int32_t start = 0, end = -1;
      dbus_message_append_args(call, DBUS_TYPE_INT32, &start, DBUS_TYPE_INT32, &end, DBUS_TYPE_INVALID);
      Queue(n->bus, call, [n](DBusMessage* answer) {
        DBusMessageIter it;
        if (FirstArgument(answer, it)) StringAt(it, n->info.text);
      });
    }
    if ((fields & kFieldExtents) && (info.interfaces & kIfaceComponent)) {
      DBusMessage* call = NewCall(n->bus, n->path, "org.a11y.atspi.Component", "GetExtents");
      dbus_uint32_t screen = 0;
      dbus_message_append_args(call, DBUS_TYPE_UINT32, &screen, DBUS_TYPE_INVALID);
      Queue(n->bus, call, [n](DBusMessage* answer) {
        DBusMessageIter it;
        int32_t v[4] = {0, 0, 0, 0};
        if (FirstArgument(answer, it) && BoxAt(it, v)) n->info.extents = Rect{v[0], v[1], v[0] + v[2], v[1] + v[3]};
      });
    }
    if ((fields & kFieldActions) && (info.interfaces & kIfaceAction)) {
      Queue(n->bus, NewCall(n->bus, n->path, "org.a11y.atspi.Action", "GetActions"), [n](DBusMessage* answer) {
        DBusMessageIter it, actions;
        if (!FirstArgument(answer, it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY) return;
        dbus_message_iter_recurse(&it, &actions);
        while (dbus_message_iter_get_arg_type(&actions) == DBUS_TYPE_STRUCT) {
          DBusMessageIter action;
          dbus_message_iter_recurse(&actions, &action);
          std::string name;
          if (StringAt(action, name)) n->info.actions.push_back(std::move(name));
          dbus_message_iter_next(&actions);
        }
      });
    }
  }

  // Depth first from the frame's children; a stack rather than recursion, since an application
  // may nest its objects deeply.
  std::vector<TreeObject> Emit(Node* frame) {
    std::vector<TreeObject> out;
    struct Step {
      Node* node;
      size_t next;
      int self;  // position in `out`, -1 for the frame
    };
    std::vector<Step> stack{{frame, 0, -1}};
    while (!stack.empty() && out.size() < m_request.maxObjects) {
      Step& top = stack.back();
      if (top.next >= top.node->children.size()) {
        stack.pop_back();
        continue;
      }
      Node* child = top.node->children[top.next++];
      if (!child->known || child->failed) continue;
      TreeObject o;
      o.bus = child->bus;
      o.path = child->path;
      o.info = std::move(child->info);
      o.info.depth = static_cast<int>(stack.size());
      o.info.indexInParent = child->index;
      o.parent = top.self;
      out.push_back(std::move(o));
      stack.push_back(Step{child, 0, static_cast<int>(out.size()) - 1});
    }
    return out;
  }

  const TreeRequest& m_request;
  CallPipeline m_pipe;
  std::deque<Node> m_nodes;
  std::vector<Node*> m_toExpand;
  bool m_bridgeCache = false;                       // the application's cache was read
  std::unordered_set<std::string> m_withoutGetAll;  // applications that answer no GetAll
  bool m_expanding = false;
  std::unordered_map<std::string, CachedItem> m_cache;
  std::unordered_map<std::string, std::vector<const CachedItem*>> m_cachedChildren;
};

}  // namespace

std::vector<TreeObject> ReadTree(const TreeRequest& request, const StopCheck& stop) {
  return TreeReader(request).Read(stop);
}

}  // namespace tw::platform::x11
