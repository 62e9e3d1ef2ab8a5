IF OBJECT_ID(N'cvhomeautomation.dbo.temp_sensors', N'U') IS NULL
CREATE TABLE cvhomeautomation.dbo.temp_sensors (
  id_sensors NVARCHAR(20) NOT NULL,
  date_time FLOAT(53) NOT NULL,
  temperature FLOAT(53) NOT NULL,
  unit NVARCHAR(5) NOT NULL,
  INDEX temp_sensors_date_time (date_time)
)
