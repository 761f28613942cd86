#pragma once

#include "DatabasePool.h"
#include "StorageHandler.h"

// Draws a picture for every media row whose file is missing, so that the
// sample data shows real images.
class MediaSeeder
{
public:
    static int fillMissing(DatabasePool::Connection &conn, const StorageHandler &storage);
};
