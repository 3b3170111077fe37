// Our UI Automation declarations against the binary interface that COM defines, without
// going through those declarations on the callee's side: objects whose vtables are laid
// out by hand, slot by slot, with plain __stdcall functions that take the object pointer
// first on the stack. A method declared in the wrong slot, or without STDMETHODCALLTYPE
// (which makes it __thiscall in 32-bit code: the object in ECX, every argument shifted),
// hands these callees the wrong object or the wrong arguments. The 32-bit suite is where
// the calling convention shows; the slots are checked in both.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "browser/uia_client_win.h"

namespace {

using Function = void (*)();  // the one function type every other may be cast to and back

// What the last call received: its slot, the object pointer and the other arguments.
struct Received {
  int slot = -1;
  const void* self = nullptr;
  std::vector<std::uintptr_t> args;
};
Received g_received;

void Record(int slot, const void* self, std::vector<std::uintptr_t> args) {
  g_received = Received{slot, self, std::move(args)};
}
std::uintptr_t Bits(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

// What the callees hand back through their out-parameters.
int g_returnedObject;
constexpr HRESULT kDone = 0x00000123;  // a success code no method returns by chance

template <int Slot>
HRESULT __stdcall UnusedSlot(void* self) {
  Record(Slot, self, {});
  return E_NOTIMPL;
}
ULONG __stdcall AddRef(void* self) {
  Record(1, self, {});
  return 2;
}
ULONG __stdcall Release(void* self) {
  Record(2, self, {});
  return 1;
}
HRESULT __stdcall QueryInterface(void* self, const IID* iid, void** out) {
  Record(0, self, {Bits(iid), Bits(out)});
  *out = nullptr;
  return E_NOINTERFACE;
}

std::uintptr_t Word(int value) { return static_cast<std::uintptr_t>(value); }
std::uintptr_t Word(const void* pointer) { return Bits(pointer); }

// Three arguments, the last an out-pointer: FindFirst and FindAll (TreeScope, condition),
// GetCurrentPatternAs (PATTERNID, REFIID), CreateAndCondition (condition, condition).
template <int Slot, typename First>
HRESULT __stdcall ThreeArguments(void* self, First first, const void* second, void** out) {
  Record(Slot, self, {Word(first), Bits(second), Bits(out)});
  *out = &g_returnedObject;
  return kDone;
}
// One pointer argument: GetRootElement, get_Length, SetValue, get_CurrentValue.
template <int Slot>
HRESULT __stdcall OneArgument(void* self, const void* only) {
  Record(Slot, self, {Bits(only)});
  return kDone;
}
// GetElement(int, IUIAutomationElement**).
HRESULT __stdcall GetElement(void* self, int index, void** out) {
  Record(4, self, {Word(index), Bits(out)});
  *out = &g_returnedObject;
  return kDone;
}
// CreatePropertyCondition(PROPERTYID, VARIANT by value, IUIAutomationCondition**): the
// VARIANT's sixteen bytes travel on the stack in 32-bit code.
HRESULT __stdcall CreatePropertyCondition(void* self, int propertyId, VARIANT value, void** out) {
  Record(23, self, {Word(propertyId), value.vt, Word(static_cast<int>(value.lVal)), Bits(out)});
  *out = &g_returnedObject;
  return kDone;
}

// A vtable of 26 slots (IUIAutomation's last used one is 25): IUnknown's three, `used`
// in their slots, and every other slot a callee that notes its own number.
template <std::size_t... I>
std::vector<Function> UnusedSlots(std::index_sequence<I...>) {
  return {reinterpret_cast<Function>(&UnusedSlot<static_cast<int>(I)>)...};
}
std::vector<Function> Vtable(std::vector<std::pair<int, Function>> used) {
  std::vector<Function> table = UnusedSlots(std::make_index_sequence<26>());
  table[0] = reinterpret_cast<Function>(&QueryInterface);
  table[1] = reinterpret_cast<Function>(&AddRef);
  table[2] = reinterpret_cast<Function>(&Release);
  for (const auto& [slot, function] : used) table[static_cast<std::size_t>(slot)] = function;
  return table;
}
template <typename F>
Function Fn(F* function) {
  return reinterpret_cast<Function>(function);
}

// A COM object as the binary interface has it: a pointer to its vtable, nothing more
// that a caller may see.
struct RawObject {
  explicit RawObject(std::vector<Function> table) : slots(std::move(table)), vtable(slots.data()) {}
  std::vector<Function> slots;
  const Function* vtable;
  template <typename Interface>
  Interface* As() {
    return reinterpret_cast<Interface*>(&vtable);
  }
  const void* Self() const { return &vtable; }
};

// Out-variables of the calls, at addresses the cases can name in advance.
uia::IUIAutomationElement* g_element;
uia::IUIAutomationElementArray* g_array;
uia::IUIAutomationCondition* g_condition;
void* g_pattern;
int g_length;
BSTR g_value;
OLECHAR g_text[] = L"https://example.com/";
uia::IUIAutomationCondition* const kCondition1 = reinterpret_cast<uia::IUIAutomationCondition*>(0x1110);
uia::IUIAutomationCondition* const kCondition2 = reinterpret_cast<uia::IUIAutomationCondition*>(0x2220);

struct Case {
  const char* method;
  RawObject* object;
  int slot;
  std::vector<std::uintptr_t> args;  // after the object pointer
  HRESULT (*call)(RawObject&);       // the call through our declarations
  void** out;                        // where the callee stores an object, if it does
};

HRESULT CallWithPropertyCondition(RawObject& o) {
  VARIANT type;
  VariantInit(&type);
  type.vt = VT_I4;
  type.lVal = 50004;
  return o.As<uia::IUIAutomation>()->CreatePropertyCondition(uia::kControlTypePropertyId, type, &g_condition);
}

TEST(UiaBinaryInterface, EachUsedMethodReachesItsSlotWithTheObjectAndArgumentsInPlace) {
  RawObject automation(Vtable(
      {{5, Fn(&OneArgument<5>)}, {23, Fn(&CreatePropertyCondition)}, {25, Fn(&ThreeArguments<25, const void*>)}}));
  RawObject element(Vtable(
      {{5, Fn(&ThreeArguments<5, int>)}, {6, Fn(&ThreeArguments<6, int>)}, {14, Fn(&ThreeArguments<14, int>)}}));
  RawObject array(Vtable({{3, Fn(&OneArgument<3>)}, {4, Fn(&GetElement)}}));
  RawObject pattern(Vtable({{3, Fn(&OneArgument<3>)}, {4, Fn(&OneArgument<4>)}}));
  auto out = [](auto* variable) { return reinterpret_cast<void**>(variable); };

  const Case cases[] = {
      {"IUIAutomation::GetRootElement", &automation, 5, {Bits(&g_element)},
       [](RawObject& o) { return o.As<uia::IUIAutomation>()->GetRootElement(&g_element); }, nullptr},
      {"IUIAutomation::CreatePropertyCondition", &automation, 23, {30003, VT_I4, 50004, Bits(&g_condition)},
       CallWithPropertyCondition, out(&g_condition)},
      {"IUIAutomation::CreateAndCondition", &automation, 25, {0x1110, 0x2220, Bits(&g_condition)},
       [](RawObject& o) {
         return o.As<uia::IUIAutomation>()->CreateAndCondition(kCondition1, kCondition2, &g_condition);
       },
       out(&g_condition)},
      {"IUIAutomationElement::FindFirst", &element, 5, {4, 0x1110, Bits(&g_element)},
       [](RawObject& o) {
         return o.As<uia::IUIAutomationElement>()->FindFirst(uia::TreeScope_Descendants, kCondition1, &g_element);
       },
       out(&g_element)},
      {"IUIAutomationElement::FindAll", &element, 6, {2, 0x2220, Bits(&g_array)},
       [](RawObject& o) {
         return o.As<uia::IUIAutomationElement>()->FindAll(uia::TreeScope_Children, kCondition2, &g_array);
       },
       out(&g_array)},
      {"IUIAutomationElement::GetCurrentPatternAs", &element, 14,
       {10002, Bits(&uia::IID_IUIAutomationValuePattern), Bits(&g_pattern)},
       [](RawObject& o) {
         return o.As<uia::IUIAutomationElement>()->GetCurrentPatternAs(uia::kValuePatternId,
                                                                       uia::IID_IUIAutomationValuePattern, &g_pattern);
       },
       &g_pattern},
      {"IUIAutomationElementArray::get_Length", &array, 3, {Bits(&g_length)},
       [](RawObject& o) { return o.As<uia::IUIAutomationElementArray>()->get_Length(&g_length); }, nullptr},
      {"IUIAutomationElementArray::GetElement", &array, 4, {7, Bits(&g_element)},
       [](RawObject& o) { return o.As<uia::IUIAutomationElementArray>()->GetElement(7, &g_element); }, out(&g_element)},
      {"IUIAutomationValuePattern::SetValue", &pattern, 3, {Bits(g_text)},
       [](RawObject& o) { return o.As<uia::IUIAutomationValuePattern>()->SetValue(g_text); }, nullptr},
      {"IUIAutomationValuePattern::get_CurrentValue", &pattern, 4, {Bits(&g_value)},
       [](RawObject& o) { return o.As<uia::IUIAutomationValuePattern>()->get_CurrentValue(&g_value); }, nullptr},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    g_received = Received{};
    if (c.out != nullptr) *c.out = nullptr;
    EXPECT_EQ(c.call(*c.object), kDone);
    EXPECT_EQ(g_received.slot, c.slot);
    EXPECT_EQ(g_received.self, c.object->Self());
    EXPECT_EQ(g_received.args, c.args);
    if (c.out != nullptr) {
      EXPECT_EQ(*c.out, static_cast<void*>(&g_returnedObject));
    }
  }
}

}  // namespace
