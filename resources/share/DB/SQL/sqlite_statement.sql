CREATE TABLE IF NOT EXISTS [temp_sensors] (
  [idsensors] VARCHAR(20) NOT NULL,
  [datetimes] DOUBLE NOT NULL,
  [temperature] DOUBLE NOT NULL,
  [unit] VARCHAR(5) NOT NULL
)
