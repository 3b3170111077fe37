#include "file_replacement.h"

namespace installer_helper {
namespace {

std::wstring AsideName(FileOperations& files, const std::wstring& path) {
  return path + L"." + std::to_wstring(files.Stamp()) + L".old";
}

// The old file, already moved aside: deleted now, else at the next restart.
FileResult DeleteAside(FileOperations& files, const std::wstring& aside, AtRestart atRestart) {
  if (files.Delete(aside)) return {FileOutcome::Done, aside};
  if (atRestart == AtRestart::Allowed && files.DeleteAtRestart(aside)) return {FileOutcome::Restart, aside};
  return {FileOutcome::Left, aside};
}

}  // namespace

FileResult ReplaceWithNew(FileOperations& files, const std::wstring& path, AtRestart atRestart) {
  const std::wstring fresh = path + L".new";
  if (!files.Exists(path)) {
    return files.Move(fresh, path) ? FileResult{FileOutcome::Done, {}} : FileResult{FileOutcome::Failed, {}};
  }
  const std::wstring aside = AsideName(files, path);
  if (!files.Move(path, aside)) return {FileOutcome::Failed, {}};
  if (!files.Move(fresh, path)) {
    // Put back; should even that fail, the old file keeps its aside name and is reported.
    if (files.Move(aside, path)) return {FileOutcome::Failed, {}};
    return {FileOutcome::Failed, aside};
  }
  return DeleteAside(files, aside, atRestart);
}

FileResult RemoveFile(FileOperations& files, const std::wstring& path, AtRestart atRestart) {
  if (files.Delete(path)) return {FileOutcome::Done, {}};
  if (atRestart == AtRestart::Never) return {FileOutcome::Failed, {}};
  const std::wstring aside = AsideName(files, path);
  if (files.Move(path, aside)) return DeleteAside(files, aside, atRestart);
  if (files.DeleteAtRestart(path)) return {FileOutcome::Restart, path};
  return {FileOutcome::Failed, {}};
}

}  // namespace installer_helper
