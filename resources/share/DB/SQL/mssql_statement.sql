-- The measurement table on SQL Server, in cvhomeautomation.dbo (the program
-- creates the database first). FLOAT(53) is a double: the date is a day number
-- that needs it, and temperatures are deleted by equality with a MIN or MAX.
IF OBJECT_ID(N'cvhomeautomation.dbo.temp_sensors', N'U') IS NULL
CREATE TABLE [cvhomeautomation].[dbo].[temp_sensors] (
  [id_sensors] VARCHAR(20),
  [date_time] FLOAT(53),
  [temperature] FLOAT(53),
  [unit] VARCHAR(5)
);

IF NOT EXISTS (SELECT 1 FROM [cvhomeautomation].[sys].[indexes]
               WHERE [name] = N'date_time_index'
                 AND [object_id] = OBJECT_ID(N'cvhomeautomation.dbo.temp_sensors'))
CREATE INDEX [date_time_index] ON [cvhomeautomation].[dbo].[temp_sensors] ([date_time]);
