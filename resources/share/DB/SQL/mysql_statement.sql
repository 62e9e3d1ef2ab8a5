-- The measurement database and table on MySQL 8 and MariaDB. The database is
-- made here too, without naming a collation, since the program's own CREATE
-- DATABASE names one that MariaDB 10.11 does not have.
-- DOUBLE for the date (a FLOAT day number only resolves to about 5 minutes)
-- and for the temperature (rows are deleted by equality with a MIN or MAX).
CREATE DATABASE IF NOT EXISTS `cvhomeautomation` /*!40100 DEFAULT CHARACTER SET utf8mb4 */;

CREATE TABLE IF NOT EXISTS `cvhomeautomation`.`temp_sensors` (
  `id_sensors` VARCHAR(20),
  `date_time` DOUBLE,
  `temperature` DOUBLE,
  `unit` VARCHAR(5),
  KEY `date_time_index` (`date_time`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
