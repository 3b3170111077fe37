#pragma once
// An in-process stand-in for the UI Automation COM client: a desktop tree in memory,
// a journal of how each method is called, and reference counts checked per object.
// Objects are kept until the world ends, so a Release too many is counted, not a crash.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "browser/uia_client_win.h"

namespace fake_uia {

struct Node {
  enum class Value { None, Null, Text };  // no Value pattern, an unset BSTR, a text
  int controlType = 0;
  std::wstring name;
  Value valueKind = Value::None;
  std::wstring value;
  std::vector<Node> children;
};

inline Node Container(int type, std::wstring name, std::vector<Node> children) {
  return Node{type, std::move(name), Node::Value::None, L"", std::move(children)};
}
inline Node Field(std::wstring name, std::wstring value) {
  return Node{50004, std::move(name), Node::Value::Text, std::move(value), {}};
}

class Tracked;

class World {
 public:
  explicit World(std::vector<Node> topLevel);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // A new automation object, with one reference for the caller.
  uia::IUIAutomation* NewAutomation();
  // A class factory that makes automation objects (or fails when "CreateInstance" is
  // in `failing`); one reference for the caller.
  IClassFactory* NewFactory();

  // Objects that still hold references, and Release calls made on objects that held none.
  int Live() const;
  int overReleases = 0;

  // Lines such as "FindFirst Desktop 2 [type=50033 AND name=Page]".
  std::vector<std::string> journal;
  // Method names (as journalled, first word; "CreatePropertyCondition 30005" for one
  // property) that fail with E_FAIL.
  std::set<std::string> failing;

  // Internal to the fake.
  const Node& Desktop() const { return desktop_; }
  template <typename T, typename... Args>
  T* Make(Args&&... args) {
    auto object = std::make_unique<T>(*this, std::forward<Args>(args)...);
    T* raw = object.get();
    objects_.push_back(std::move(object));
    return raw;
  }

 private:
  Node desktop_;
  std::vector<std::unique_ptr<Tracked>> objects_;
};

// ASCII view of a wide text for journal lines.
std::string Ascii(const std::wstring& text);

class Tracked {
 public:
  explicit Tracked(World& world) : world_(world) {}
  virtual ~Tracked() = default;
  int References() const { return references_; }

 protected:
  ULONG DoAddRef() { return static_cast<ULONG>(++references_); }
  ULONG DoRelease() {
    if (references_ == 0) {
      ++world_.overReleases;
      return 0;
    }
    if (--references_ == 0) OnFinalRelease();
    return static_cast<ULONG>(references_);
  }
  virtual void OnFinalRelease() {}

  World& world_;

 private:
  int references_ = 1;
};

}  // namespace fake_uia
