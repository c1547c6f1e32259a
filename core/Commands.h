// The numbered commands by name: the 97 of the command table in its
// categories, and those the executor knows that cannot be bound to keys.
#pragma once

#include <cstdint>

namespace cmd {
enum : std::int32_t {
  None = -1, // a key bound to nothing

  // File
  OpenFile = 50, FileInfo = 51, FileOSDInfo = 52, AddURL = 53,
  DriveA = 54, DriveZ = 79, // one per drive letter, A: to Z:
  CursorEntryInfo = 80,
  // Playback
  UnloadFile = 100, Play = 101, PlayStop = 102, SpeedChange = 103, DirectShowFilters = 104, Stop = 105,
  PlaybackDisk = 106,
  // Seek
  FrameStep = 150, FrameBack = 151, SeekForward = 152, SeekBackward = 153, JumpForward = 154, JumpBackward = 155,
  Rewind = 156, SetBookmark = 157, CheckOpeningEnding = 158, SeekToLastPosition = 159, RepeatAB = 160,
  // Window
  ControlPanel = 200, Playlist = 201, WindowFullScreen = 202, OriginalSize = 203, StayOnTop = 204, Minimize = 205,
  Maximize = 206, AdvancedPlaylist = 207, BossKey = 208,
  // Playlist
  NextInPlaylist = 250, PreviousInPlaylist = 251, PlaySelected = 252, AddFiles = 253, AddFolder = 254,
  RemoveFromPlaylist = 255, ClearPlaylist = 256, SavePlaylist = 257, MoveUp = 258, MoveDown = 259,
  ShufflePlaylist = 260, SortPlaylist = 261, Report = 262, Repeat = 263, ShowBookmarks = 264, JumpToFile = 265,
  SearchFileOnDisk = 266, RemoveFileFromDisk = 267, RepeatFile = 268, RandomizePlaylist = 269,
  // Video
  VideoSettings = 300, Screenshot = 301, Scale50 = 302, Scale100 = 303, Scale200 = 304, AspectAsIs = 305,
  Aspect16x9 = 306, Aspect4x3 = 307, AspectByWidth = 308, AspectByHeight = 309, AspectCustom = 310,
  AspectFree = 311, ZoomIn = 312, ZoomOut = 313, IncreaseBrightness = 314, DecreaseBrightness = 315,
  IncreaseContrast = 316, DecreaseContrast = 317, IncreaseSaturation = 318, DecreaseSaturation = 319,
  ColorReset = 320, CopyScreenshot = 321,
  // Subtitles
  LoadSubtitles = 350, ShowSubtitles = 351, SubtitleSettings = 352, SubtitlesUp = 353, SubtitlesDown = 354,
  IncreaseSubtitleShift = 355, DecreaseSubtitleShift = 356,
  // Sound
  SoundSettings = 400, VolumeUp = 401, VolumeDown = 402, Mute = 403, LoadSound = 404, SwitchAudioStream = 405,
  // Application
  Preferences = 450, Help = 451, About = 452, Exit = 453, PowerOff = 454, Hibernate = 455, MonitorOff = 456,
  HibernateOnListDone = 457, PowerOffOnListDone = 458,
  // DVD
  PlayDVD = 500, DVDMenu = 501, OpenDVDFolder = 502,
};
} // namespace cmd
