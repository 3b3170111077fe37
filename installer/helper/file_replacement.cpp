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

// Undoes a pair's steps: the first `placed` new files back to their .new names, then each
// old file back from its aside name. Returns the aside names that could not be put back.
std::vector<std::wstring> RollBack(FileOperations& files, const std::wstring (&paths)[2],
                                   const std::wstring (&asides)[2], int placed) {
  bool occupied[2] = {false, false};
  for (int i = placed - 1; i >= 0; --i) occupied[i] = !files.Move(paths[i], paths[i] + L".new");
  std::vector<std::wstring> stuck;
  for (int i = 1; i >= 0; --i) {
    if (asides[i].empty()) continue;
    if (occupied[i] || !files.Move(asides[i], paths[i])) stuck.insert(stuck.begin(), asides[i]);
  }
  return stuck;
}

}  // namespace

PairResult ReplaceBothWithNew(FileOperations& files, const std::wstring& first, const std::wstring& second,
                              AtRestart atRestart) {
  const std::wstring paths[2] = {first, second};
  for (const std::wstring& path : paths) {
    if (!files.Exists(path + L".new")) return {FileOutcome::Failed, {}};
  }
  std::wstring asides[2];
  for (int i = 0; i < 2; ++i) {
    if (!files.Exists(paths[i])) continue;
    const std::wstring aside = AsideName(files, paths[i]);
    if (!files.Move(paths[i], aside)) return {FileOutcome::Failed, RollBack(files, paths, asides, 0)};
    asides[i] = aside;
  }
  for (int i = 0; i < 2; ++i) {
    if (!files.Move(paths[i] + L".new", paths[i])) return {FileOutcome::Failed, RollBack(files, paths, asides, i)};
  }
  PairResult result{FileOutcome::Done, {}};
  for (const std::wstring& aside : asides) {
    if (aside.empty()) continue;
    const FileOutcome outcome = DeleteAside(files, aside, atRestart).outcome;
    if (outcome == FileOutcome::Done) continue;
    result.asides.push_back(aside);
    // Left outweighs Restart: something stays that no restart removes.
    if (outcome == FileOutcome::Left || result.outcome == FileOutcome::Done) result.outcome = outcome;
  }
  return result;
}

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
