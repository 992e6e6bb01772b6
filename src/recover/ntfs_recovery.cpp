// Recovery of NTFS rows: the record's data byte for byte, its named streams
// beside it, its times and attributes; encrypted files as the system's raw
// import form; folders with the rows listed inside them.

#include <algorithm>

#include "recover/recovery_command.h"
#include "ntfs/file_detail.h"
#include "platform/encrypted_import.h"
#include "platform/output_file.h"
#include "platform/rename.h"
#include "platform/result_codes.h"
#include "recover/output_names.h"
#include "rows/row_keys.h"
#include "rows/row_read.h"
#include "ui/string_table.h"

namespace tovane {
namespace {

constexpr int64_t kProgressLimit = 0x7FFFFFFF;
// The attribute bits a new file can be created with; compression and
// encryption are the file system's to apply, the rest describe the old file.
constexpr uint32_t kCreatableAttributes = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive | kAttrNormal |
                                          kAttrTemporary | 0x2000 /* not content indexed */;

}  // namespace

Result RecoveryCommand::RowRecord(size_t row, RecordPlace* place, FileDetail* detail) {
  NtfsRowKeys keys;
  if (!DecodeKeys(Cells(row), &keys)) return kErrInvalidParameter;
  *place = keys.Place();
  return scanned_.ntfs.GetFileDetail(*place, detail, true);
}

RecoveryCommand::RowEnd RecoveryCommand::RecoverNtfsRow(size_t row, const std::string& destination) {
  const std::string listedName = RunCell(row, kColName);
  const std::string name = CleanEntryName(listedName);
  if (IsSkippedName(name)) return RowEnd::Next;
  const std::string path = JoinPath(destination, name);

  RecordPlace place;
  FileDetail detail;
  if (const Result code = RowRecord(row, &place, &detail); code != kOk) {
    ShowSystemError(*ports_.messages, code);
    return RowEnd::EndRun;
  }
  if (detail.IsFolder()) {
    RecoverNtfsFolder(path, ChildFolderText(RunCell(row, kColFolder), listedName),
                      (detail.dosAttributes & kAttrCompressed) != 0);
    return RowEnd::Next;
  }
  return WriteNtfsFile(row, place, detail, path, true);
}

RecoveryCommand::RowEnd RecoveryCommand::WriteNtfsFile(size_t row, const RecordPlace& place, const FileDetail& detail, std::string path,
                                             bool selected) {
  MessagePort& messages = *ports_.messages;
  const bool encrypted = (detail.dosAttributes & kAttrEncrypted) != 0 || detail.encrypted;
  const std::string finalPath = path;
  // An encrypted file is first written in the raw form that the system's
  // import turns back into the encrypted file.
  if (encrypted) path += ".tmp";

  if (selected && PathExists(path) &&
      !messages.Ask(UiString(kStrOverwrite) + LastComponent(path), MessageIcon::Warning, MessageKind::Overwrite))
    return RowEnd::EndRun;
  OutputFile out;
  Result code = out.Create(path, CreateMode::Replace, detail.dosAttributes & kCreatableAttributes);
  if (code != kOk) {
    ShowSystemError(messages, code);
    if (selected) messages.Warn(path + " CreateFile Failure!!");
    return RowEnd::EndRun;
  }
  EnableCommandButtons(false);
  ports_.copyProgress->SetRange(0, std::min<int64_t>(static_cast<int64_t>(std::min<uint64_t>(detail.size, INT64_MAX)),
                                                     kProgressLimit));
  ports_.copyProgress->SetPosition(0);
  ZeroWatch watched(out);
  code = scanned_.ntfs.CopyRecordData(place, watched, detail.size, ports_.copyProgress);
  if (code != kOk) {
    ShowSystemError(messages, code);
    if (selected) messages.Warn(RunCell(row, kColName) + " failed!!");
    out.Close();
    return selected ? RowEnd::Next : RowEnd::EndRun;
  }
  uint64_t written = 0;
  if (!CloseWritten(out, &written)) return selected ? RowEnd::Next : RowEnd::EndRun;

  std::string resultPath = path;
  struct WrittenStream {
    std::string name, output;
    uint64_t size;
    bool allZero;
  };
  std::vector<WrittenStream> writtenStreams;
  if (encrypted) {
    if (ImportEncryptedRaw(path, finalPath) == kOk) {
      DeleteFilePath(path);
      resultPath = finalPath;
    } else {
      // Without the system's import the raw form is all there is: keep it
      // under a name that says what it is, rather than deleting it.
      const std::string rawPath = FreePath(FolderOf(finalPath), LastComponent(finalPath) + ".efsraw");
      if (RenamePath(path, rawPath) == kOk) resultPath = rawPath;
      messages.Warn(LastComponent(finalPath) + UiString(kStrEncryptedKeptRaw) + LastComponent(resultPath));
    }
  } else {
    if (detail.hasNamedStreams) {
      std::vector<NamedStream> streams;
      std::string failed;
      if (scanned_.ntfs.ListNamedStreams(place, &streams) == kOk) {
        for (const auto& stream : streams) {
          const std::string streamName = CleanEntryName(stream.name);
          OutputFile streamOut;
          ZeroWatch streamWatched(streamOut);
          const std::string streamPath = path + ":" + streamName;
          Result streamCode = streamName.empty() ? kErrInvalidName : streamOut.Create(streamPath, CreateMode::Replace);
          if (streamCode == kOk) streamCode = scanned_.ntfs.CopyNamedStream(place, stream.name, streamWatched, nullptr);
          const uint64_t streamBytes = streamOut.Position();
          if (streamCode == kOk) streamCode = streamOut.Close();
          if (streamCode != kOk) {
            failed += (failed.empty() ? "" : ", ") + stream.name;
            continue;
          }
          writtenStreams.push_back({stream.name, streamPath, streamBytes, streamWatched.AllZero()});
        }
      }
      if (!failed.empty())
        messages.Warn(LastComponent(path) + UiString(kStrStreamsNotWritten) + failed);
    }
    // A compressed file is asked to be compressed again; a destination that
    // cannot compress still has every byte.
    if (detail.compressed || (detail.dosAttributes & kAttrCompressed)) RequestCompression(path);
  }
  const FileTimes times{detail.creationTime, detail.modificationTime, detail.accessTime};
  SetFileTimes(resultPath, times);
  // Where a stream is a file of its own beside the file, it gets the file's
  // times too (on NTFS this sets the file's times once more).
  for (const auto& stream : writtenStreams) SetFileTimes(stream.output, times);
  ports_.copyProgress->SetPosition(0);
  // The raw form of an encrypted file is never all zeros: its headers are not.
  NotifyRecovered(row, resultPath, written, watched.AllZero());
  for (const auto& stream : writtenStreams) NotifyRecovered(row, stream.output, stream.size, stream.allZero, stream.name);
  return RowEnd::Next;
}

void RecoveryCommand::RecoverNtfsFolder(const std::string& destination, const std::string& source, bool compressed) {
  if (!MakeFolder(destination)) return;
  // A destination that cannot compress folders still gets the children.
  if (compressed) RequestCompression(destination);

  ForEachChild(destination, source, [this](size_t child, const std::string& path, const std::string& inside) {
    RecordPlace place;
    FileDetail detail;
    if (const Result detailCode = RowRecord(child, &place, &detail); detailCode != kOk) {
      ShowSystemError(*ports_.messages, detailCode);
      return false;
    }
    if (detail.IsFolder()) {
      RecoverNtfsFolder(path, inside, (detail.dosAttributes & kAttrCompressed) != 0);
      return true;
    }
    return WriteNtfsFile(child, place, detail, path, false) != RowEnd::EndRun;
  });
}

}  // namespace tovane
