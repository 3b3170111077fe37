#pragma once
// Text settings in the registry. Every failure is silent: a value that cannot be read,
// or whose text is kRegistryTextLimit bytes or more, is empty text. A caller for which
// "unreadable" must not mean "unset" reads through ReadRegistryValue
// (core/registry_value_win.h).
#include <windows.h>

#include <string>

std::string RegistryGet(HKEY root, const std::string& subkey, const std::string& name);
void RegistrySet(HKEY root, const std::string& subkey, const std::string& name, const std::string& data);
void RegistryDelete(HKEY root, const std::string& subkey, const std::string& name);
