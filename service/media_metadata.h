#pragma once
// A media item's list and progress states and descriptive fields, and their JSON text.
#include <string>

struct MediaMetadata {
  std::string mediaType;
  std::string mediaFolder;    // a list of kMediaLists (core/media_lists.h) or empty
  std::string mediaProgress;  // a progress state of kMediaLists or empty
  bool mediaDownloading = false;
  std::string title;
  std::string author;
  std::string year;
  std::string genre;
  std::string rating;

  friend bool operator==(const MediaMetadata& a, const MediaMetadata& b) {
    return a.mediaType == b.mediaType && a.mediaFolder == b.mediaFolder && a.mediaProgress == b.mediaProgress &&
           a.mediaDownloading == b.mediaDownloading && a.title == b.title && a.author == b.author &&
           a.year == b.year && a.genre == b.genre && a.rating == b.rating;
  }
  friend bool operator!=(const MediaMetadata& a, const MediaMetadata& b) { return !(a == b); }
};

// The compact JSON object with the nine keys in field order; never fails.
std::string BuildMetadataText(const MediaMetadata& record);

// Reads a metadata JSON text into `record`, key by key in field order. Throws the JSON
// library's exception at the first bad value; fields read before it keep their values.
void ReadMetadataText(const std::string& text, MediaMetadata& record);
