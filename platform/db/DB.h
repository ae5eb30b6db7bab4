// The dataset framework: fields, datasets with states and a record buffer,
// data sources and data links for data-aware controls, and the client-side
// filter. Datasets hold their fetched rows in memory; TQuery (FireBird.h)
// fills them from the database and writes posts back.
//
// Each part has its own unit; this header brings them all.
#pragma once

#include "platform/db/DB.DataSet.h"
#include "platform/db/DB.DataSource.h"
#include "platform/db/DB.Fields.h"
#include "platform/db/DB.Format.h"
#include "platform/db/DB.Record.h"
#include "platform/db/DB.Value.h"
