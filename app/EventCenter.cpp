/*
 * Holds the one listener table behind the EventCenter templates and throws their errors.
 * AddListener, RemoveListener and Broadcast compare the signature stored for a code with the one
 * they are given, and call the Throw functions here on a conflict. Each Throw function fills a
 * fixed pattern with the event's name and, where two signatures clash, both of their names.
 */
#include "app/EventCenter.h"

#include <cxxabi.h>

#include <cstdlib>
#include <string_view>

std::string EventDefineName(EventDefine eventType) {
    switch (eventType) {
    case EventDefine::ScrollViewRoll:
        return "ScrollViewRoll";
    case EventDefine::UpDateAudio:
        return "UpDateAudio";
    case EventDefine::SetCompleteTextureEvent:
        return "SetCompleteTextureEvent";
    }
    // Reached only by a value cast from outside the enumeration: 7 gives "7". The switch has no
    // default label, so a compiler can warn when a new enumerator lacks a case.
    return std::to_string(static_cast<int32_t>(eventType));
}

std::string CallBackTypeName(const std::type_info& argument) {
    // Demangling would give the long basic_string template name, so strings get a short one.
    if (argument == typeid(std::string))
        return "string";
    int status = 0;
    // Given a null buffer, the call allocates the result with malloc, so it is copied into name
    // and then freed here. On failure the mangled name is used, and free does nothing with the
    // null pointer.
    char* demangled = abi::__cxa_demangle(argument.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : argument.name();
    std::free(demangled);
    return name;
}

namespace {

// Fills "{0}", "{1}", "{2}" of a message.
std::string format(std::string_view pattern, const std::string& a0, const std::string& a1 = {},
                   const std::string& a2 = {}) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // The bound i + 2 < size keeps both look-ahead reads inside the pattern. Anything else,
        // such as "{3}" or an unclosed brace, is copied as it stands. Inserted arguments are not
        // scanned again, so a "{1}" inside a0 survives.
        if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' && pattern[i + 1] >= '0' &&
            pattern[i + 1] <= '2') {
            out += pattern[i + 1] == '0' ? a0 : pattern[i + 1] == '1' ? a1 : a2;
            i += 2;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

} // namespace

EventCenter::TableType& EventCenter::Table() {
    // Built on first use, so a listener added during static initialisation already finds the
    // table.
    static TableType m_EventTable;
    return m_EventTable;
}

bool EventCenter::HasEntry(EventDefine eventType) {
    return Table().count(eventType) != 0;
}

size_t EventCenter::ListenerCount(EventDefine eventType) {
    auto it = Table().find(eventType);
    // A slot can be null because OnListenerAdding creates it with operator[] before it makes the
    // list.
    return it == Table().end() || !it->second ? 0 : it->second->size();
}

void EventCenter::Clear() {
    // This also forgets the signatures, so the next listener of a code may fix a new one. A
    // broadcast in progress still finishes, because it walks its own copy of the callbacks.
    Table().clear();
}

void EventCenter::ThrowAddMismatch(EventDefine eventType, const std::string& current,
                                   const std::string& added) {
    throw EventCenterError(
        format("尝试为事件{0}添加不同类型的委托，当前事件所对应的委托是{1}，要添加的委托类型为{2}",
               EventDefineName(eventType), current, added));
}

void EventCenter::ThrowRemoveNoCode(EventDefine eventType) {
    throw EventCenterError(format("移除监听错误：没有事件码{0}", EventDefineName(eventType)));
}

void EventCenter::ThrowRemoveEmpty(EventDefine eventType) {
    throw EventCenterError(format("移除监听错误：事件{0}没有对应的委托", EventDefineName(eventType)));
}

void EventCenter::ThrowRemoveMismatch(EventDefine eventType, const std::string& current,
                                      const std::string& removed) {
    throw EventCenterError(
        format("移除监听错误：尝试为事件{0}移除不同类型的委托，当前委托类型为{1}，要移除的委托类型为{2}",
               EventDefineName(eventType), current, removed));
}

void EventCenter::ThrowBroadcastMismatch(EventDefine eventType) {
    throw EventCenterError(format("广播事件错误：事件{0}对应委托具有不同的类型", EventDefineName(eventType)));
}
