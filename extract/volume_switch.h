// Moving an open archive to its next volume when an entry's data or the block chain goes
// on there.
#pragma once

class ArchiveReader;
struct PackedStream;

// Opens the next volume in place of the current one and reads its continuing block.
// stream (may be null) is the data pump whose entry continues; testing tells a test run's
// volume change from an extraction's. False (with "The required volume is absent") when no
// next volume is available.
bool switchToNextVolume(ArchiveReader* reader, PackedStream* stream, bool testing);
