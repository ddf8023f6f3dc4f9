// A command family's own state for one top-level run (its connections, dialogs, tray icons,
// sessions...), kept by the run's store and released when the run ends. The interpreter core
// knows no family: each family derives its state from FamilyState and asks for it by type.
#pragma once

#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace tw {

class Engine;

class FamilyState {
 public:
  virtual ~FamilyState() = default;
  // The run that owns this state is ending: release what the script left open.
  virtual void RunEnded(Engine&) {}
};

class FamilyStates {
 public:
  // The run's state of family type T (derived from FamilyState), created on first use.
  template <class T>
  T& Get() {
    auto it = m_states.find(std::type_index(typeid(T)));
    if (it == m_states.end()) {
      m_order.push_back(std::type_index(typeid(T)));
      it = m_states.emplace(m_order.back(), std::make_unique<T>()).first;
    }
    return static_cast<T&>(*it->second);
  }
  // The run's state of family type T, nullptr when the run never used that family.
  template <class T>
  T* Find() {
    auto it = m_states.find(std::type_index(typeid(T)));
    return it == m_states.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  // Tells every family state that the run ends (in creation order), then drops them.
  void ReleaseAll(Engine& e) {
    for (const std::type_index& t : m_order) m_states.at(t)->RunEnded(e);
    m_states.clear();
    m_order.clear();
  }

 private:
  std::unordered_map<std::type_index, std::unique_ptr<FamilyState>> m_states;
  std::vector<std::type_index> m_order;
};

}  // namespace tw
