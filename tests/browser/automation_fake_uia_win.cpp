#include "tests/browser/automation_fake_uia_win.h"

#include <functional>

namespace fake_uia {
namespace {

#define FAKE_UNUSED(method) \
  HRESULT STDMETHODCALLTYPE method() override { return E_NOTIMPL; }

template <typename Interface>
class Object : public Interface, public Tracked {
 public:
  Object(World& world, const IID& iid) : Tracked(world), iid_(iid) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == iid_) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return DoAddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return DoRelease(); }

 protected:
  bool Fails(const std::string& method) const { return world_.failing.count(method) != 0; }
  void Note(const std::string& line) { world_.journal.push_back(line); }

 private:
  IID iid_;
};

class Condition : public Object<uia::IUIAutomationCondition> {
 public:
  using Test = std::function<bool(const Node&)>;
  Condition(World& world, std::string shown, Test matches, std::vector<uia::IUIAutomationCondition*> parts = {})
      : Object(world, uia::IID_IUIAutomationCondition), text(std::move(shown)), test(std::move(matches)),
        parts_(std::move(parts)) {
    for (auto* part : parts_) part->AddRef();
  }
  const std::string text;
  const Test test;

 private:
  void OnFinalRelease() override {
    for (auto* part : parts_) part->Release();
  }
  std::vector<uia::IUIAutomationCondition*> parts_;
};

// Matches in preorder, as UI Automation returns them: depth 0 is the element itself
// (scope bit 1), depth 1 its children (bits 2 and 4), deeper levels bit 4 alone.
void Collect(const Node& node, int depth, int scope, const Condition& condition, std::vector<const Node*>& out) {
  const int bits = depth == 0 ? 1 : depth == 1 ? 6 : 4;
  if ((scope & bits) != 0 && condition.test(node)) out.push_back(&node);
  if (depth == 0 || (scope & 4) != 0) {
    for (const Node& child : node.children) Collect(child, depth + 1, scope, condition, out);
  }
}

class ValuePattern : public Object<uia::IUIAutomationValuePattern> {
 public:
  ValuePattern(World& world, const Node& node) : Object(world, uia::IID_IUIAutomationValuePattern), node_(node) {}

  HRESULT STDMETHODCALLTYPE SetValue(BSTR) override {
    Note("SetValue");
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_CurrentValue(BSTR* value) override {
    Note("get_CurrentValue " + Ascii(node_.name));
    if (value == nullptr) return E_POINTER;
    *value = nullptr;
    if (Fails("get_CurrentValue")) return E_FAIL;
    if (node_.valueKind == Node::Value::Text) {
      *value = SysAllocStringLen(node_.value.data(), static_cast<UINT>(node_.value.size()));
    }
    return S_OK;
  }

 private:
  const Node& node_;
};

class Array;

class Element : public Object<uia::IUIAutomationElement> {
 public:
  Element(World& world, const Node& node) : Object(world, uia::IID_IUIAutomationElement), node_(node) {}

  FAKE_UNUSED(Unused_SetFocus)
  FAKE_UNUSED(Unused_GetRuntimeId)
  FAKE_UNUSED(Unused_FindFirstBuildCache)
  FAKE_UNUSED(Unused_FindAllBuildCache)
  FAKE_UNUSED(Unused_BuildUpdatedCache)
  FAKE_UNUSED(Unused_GetCurrentPropertyValue)
  FAKE_UNUSED(Unused_GetCurrentPropertyValueEx)
  FAKE_UNUSED(Unused_GetCachedPropertyValue)
  FAKE_UNUSED(Unused_GetCachedPropertyValueEx)

  HRESULT STDMETHODCALLTYPE FindFirst(uia::TreeScope scope, uia::IUIAutomationCondition* condition,
                                      uia::IUIAutomationElement** found) override;
  HRESULT STDMETHODCALLTYPE FindAll(uia::TreeScope scope, uia::IUIAutomationCondition* condition,
                                    uia::IUIAutomationElementArray** found) override;

  HRESULT STDMETHODCALLTYPE GetCurrentPatternAs(int patternId, REFIID riid, void** pattern) override {
    Note("GetCurrentPatternAs " + Ascii(node_.name) + " " + std::to_string(patternId) + " " +
         (riid == uia::IID_IUIAutomationValuePattern ? "IID_IUIAutomationValuePattern" : "other"));
    if (pattern == nullptr) return E_POINTER;
    *pattern = nullptr;
    if (Fails("GetCurrentPatternAs")) return E_FAIL;
    // An element without the pattern answers success and no object, as UI Automation does.
    if (patternId == uia::kValuePatternId && riid == uia::IID_IUIAutomationValuePattern &&
        node_.valueKind != Node::Value::None) {
      *pattern = static_cast<uia::IUIAutomationValuePattern*>(world_.Make<ValuePattern>(node_));
    }
    return S_OK;
  }

 private:
  // Journals the search; false when the condition is not one of the fake's.
  bool Search(const char* method, uia::TreeScope scope, uia::IUIAutomationCondition* condition,
                     std::vector<const Node*>& matches) {
    const auto* known = dynamic_cast<const Condition*>(condition);
    Note(std::string(method) + " " + Ascii(node_.name) + " " + std::to_string(static_cast<int>(scope)) + " [" +
         (known ? known->text : "?") + "]");
    if (known) Collect(node_, 0, scope, *known, matches);
    return known != nullptr;
  }

  const Node& node_;
};

class Array : public Object<uia::IUIAutomationElementArray> {
 public:
  Array(World& world, std::vector<const Node*> nodes)
      : Object(world, uia::IID_IUIAutomationElementArray), nodes_(std::move(nodes)) {}

  HRESULT STDMETHODCALLTYPE get_Length(int* length) override {
    Note("get_Length");
    if (length == nullptr) return E_POINTER;
    *length = 0;
    if (Fails("get_Length")) return E_FAIL;
    *length = static_cast<int>(nodes_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetElement(int index, uia::IUIAutomationElement** element) override {
    Note("GetElement " + std::to_string(index));
    if (element == nullptr) return E_POINTER;
    *element = nullptr;
    if (Fails("GetElement")) return E_FAIL;
    if (index < 0 || static_cast<std::size_t>(index) >= nodes_.size()) return E_INVALIDARG;
    *element = world_.Make<Element>(*nodes_[static_cast<std::size_t>(index)]);
    return S_OK;
  }

 private:
  std::vector<const Node*> nodes_;
};

HRESULT Element::FindFirst(uia::TreeScope scope, uia::IUIAutomationCondition* condition,
                           uia::IUIAutomationElement** found) {
  std::vector<const Node*> matches;
  const bool known = Search("FindFirst", scope, condition, matches);
  if (found == nullptr) return E_POINTER;
  *found = nullptr;
  if (!known) return E_INVALIDARG;
  if (Fails("FindFirst")) return E_FAIL;
  if (!matches.empty()) *found = world_.Make<Element>(*matches.front());
  return S_OK;
}

HRESULT Element::FindAll(uia::TreeScope scope, uia::IUIAutomationCondition* condition,
                         uia::IUIAutomationElementArray** found) {
  std::vector<const Node*> matches;
  const bool known = Search("FindAll", scope, condition, matches);
  if (found == nullptr) return E_POINTER;
  *found = nullptr;
  if (!known) return E_INVALIDARG;
  if (Fails("FindAll")) return E_FAIL;
  *found = world_.Make<Array>(std::move(matches));
  return S_OK;
}

class Automation : public Object<uia::IUIAutomation> {
 public:
  explicit Automation(World& world) : Object(world, uia::IID_IUIAutomation) {}

  FAKE_UNUSED(Unused_CompareElements)
  FAKE_UNUSED(Unused_CompareRuntimeIds)
  FAKE_UNUSED(Unused_ElementFromHandle)
  FAKE_UNUSED(Unused_ElementFromPoint)
  FAKE_UNUSED(Unused_GetFocusedElement)
  FAKE_UNUSED(Unused_GetRootElementBuildCache)
  FAKE_UNUSED(Unused_ElementFromHandleBuildCache)
  FAKE_UNUSED(Unused_ElementFromPointBuildCache)
  FAKE_UNUSED(Unused_GetFocusedElementBuildCache)
  FAKE_UNUSED(Unused_CreateTreeWalker)
  FAKE_UNUSED(Unused_get_ControlViewWalker)
  FAKE_UNUSED(Unused_get_ContentViewWalker)
  FAKE_UNUSED(Unused_get_RawViewWalker)
  FAKE_UNUSED(Unused_get_RawViewCondition)
  FAKE_UNUSED(Unused_get_ControlViewCondition)
  FAKE_UNUSED(Unused_get_ContentViewCondition)
  FAKE_UNUSED(Unused_CreateCacheRequest)
  FAKE_UNUSED(Unused_CreateTrueCondition)
  FAKE_UNUSED(Unused_CreateFalseCondition)
  FAKE_UNUSED(Unused_CreatePropertyConditionEx)

  HRESULT STDMETHODCALLTYPE GetRootElement(uia::IUIAutomationElement** root) override {
    Note("GetRootElement");
    if (root == nullptr) return E_POINTER;
    *root = nullptr;
    if (Fails("GetRootElement")) return E_FAIL;
    *root = world_.Make<Element>(world_.Desktop());
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CreatePropertyCondition(int propertyId, VARIANT value,
                                                    uia::IUIAutomationCondition** condition) override {
    std::string shown = VariantText(value);
    Note("CreatePropertyCondition " + std::to_string(propertyId) + " " + shown);
    if (condition == nullptr) return E_POINTER;
    *condition = nullptr;
    if (Fails("CreatePropertyCondition " + std::to_string(propertyId))) return E_FAIL;

    Condition::Test test = [](const Node&) { return false; };  // other types never match
    std::string text = std::to_string(propertyId) + "=" + shown;
    if (propertyId == uia::kControlTypePropertyId && value.vt == VT_I4) {
      const int type = static_cast<int>(value.lVal);
      test = [type](const Node& node) { return node.controlType == type; };
      text = "type=" + std::to_string(type);
    } else if (propertyId == uia::kNamePropertyId && value.vt == VT_BSTR) {
      // The caller keeps its VARIANT; the condition keeps a copy of the text.
      std::wstring name(value.bstrVal ? value.bstrVal : L"", value.bstrVal ? SysStringLen(value.bstrVal) : 0);
      text = "name=" + Ascii(name);
      test = [name](const Node& node) { return node.name == name; };
    }
    *condition = world_.Make<Condition>(std::move(text), std::move(test));
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CreateAndCondition(uia::IUIAutomationCondition* first,
                                               uia::IUIAutomationCondition* second,
                                               uia::IUIAutomationCondition** condition) override {
    Note("CreateAndCondition");
    if (condition == nullptr) return E_POINTER;
    *condition = nullptr;
    const auto* left = dynamic_cast<const Condition*>(first);
    const auto* right = dynamic_cast<const Condition*>(second);
    if (left == nullptr || right == nullptr) return E_INVALIDARG;
    if (Fails("CreateAndCondition")) return E_FAIL;
    *condition = world_.Make<Condition>(
        left->text + " AND " + right->text,
        [left, right](const Node& node) { return left->test(node) && right->test(node); },
        std::vector<uia::IUIAutomationCondition*>{first, second});
    return S_OK;
  }

 private:
  static std::string VariantText(const VARIANT& value) {
    switch (value.vt) {
      case VT_I4:
        return "VT_I4 " + std::to_string(value.lVal);
      case VT_INT:
        return "VT_INT " + std::to_string(value.intVal);
      case VT_BSTR:
        return "VT_BSTR " + (value.bstrVal ? Ascii(std::wstring(value.bstrVal, SysStringLen(value.bstrVal))) : "(null)");
      default:
        return "vt " + std::to_string(value.vt);
    }
  }
};

class Factory : public Object<IClassFactory> {
 public:
  explicit Factory(World& world) : Object(world, IID_IClassFactory) {}

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    Note("CreateInstance");
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    if (Fails("CreateInstance")) return REGDB_E_CLASSNOTREG;
    uia::IUIAutomation* automation = world_.NewAutomation();
    const HRESULT result = automation->QueryInterface(riid, object);
    automation->Release();
    return result;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

}  // namespace

World::World(std::vector<Node> topLevel) : desktop_(Container(50033, L"Desktop", std::move(topLevel))) {}
World::~World() = default;

uia::IUIAutomation* World::NewAutomation() { return Make<Automation>(); }
IClassFactory* World::NewFactory() { return Make<Factory>(); }

int World::Live() const {
  int live = 0;
  for (const auto& object : objects_) live += object->References() > 0 ? 1 : 0;
  return live;
}

std::string Ascii(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

}  // namespace fake_uia
