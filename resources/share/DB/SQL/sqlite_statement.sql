-- The measurement table of the local database. Dates are day numbers (days
-- since 1899-12-30, the time of day as the fraction) and need the full
-- precision of a double, as do temperatures, which are deleted by equality.
-- The program adds the index "tempindex" on datetimes after this script.
CREATE TABLE IF NOT EXISTS [temp_sensors] (
  [idsensors] VARCHAR(20),
  [datetimes] DOUBLE,
  [temperature] DOUBLE,
  [unit] VARCHAR(5)
);
