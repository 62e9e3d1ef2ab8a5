CREATE TABLE IF NOT EXISTS `cvhomeautomation`.`temp_sensors` (
  `id_sensors` VARCHAR(20) NOT NULL,
  `date_time` DOUBLE NOT NULL,
  `temperature` DOUBLE NOT NULL,
  `unit` VARCHAR(5) NOT NULL,
  INDEX `temp_sensors_date_time` (`date_time`)
) DEFAULT CHARACTER SET utf8mb4
