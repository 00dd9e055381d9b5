-- The team's shared history of stoves. Run once as the database's owner:
--   psql -v ON_ERROR_STOP=1 -d vestrel -f server-schema.sql
-- then make each technician's login role a member of the team role:
--   CREATE ROLE anna LOGIN PASSWORD '...' IN ROLE vestrel_team;
-- A server made by an earlier script takes the migrations above the
-- version its schema_version table names, each in a transaction.
BEGIN;
-- migration 1
CREATE TABLE schema_version (version INTEGER PRIMARY KEY, applied TEXT NOT NULL);
CREATE TABLE records ( uuid TEXT PRIMARY KEY, kind TEXT NOT NULL, serial TEXT NOT NULL, model TEXT NOT NULL, customer TEXT NOT NULL, happened TEXT NOT NULL, summary TEXT NOT NULL, body TEXT NOT NULL, values_hash TEXT NOT NULL, file_name TEXT NOT NULL, file BYTEA, corrects TEXT, technician TEXT NOT NULL, laptop TEXT NOT NULL, recorded TEXT NOT NULL, sequence BIGINT NOT NULL, arrival BIGSERIAL UNIQUE NOT NULL);
CREATE INDEX records_stove ON records (serial, model, happened);
CREATE INDEX records_customer ON records (customer);
CREATE INDEX records_corrects ON records (corrects);
CREATE INDEX records_laptop ON records (laptop, sequence);
INSERT INTO schema_version (version, applied) VALUES (1, now()::text);
-- migration 2
ALTER TABLE records ADD COLUMN laptop_id TEXT NOT NULL DEFAULT '';
CREATE INDEX records_laptop_id ON records (laptop_id, sequence);
INSERT INTO schema_version (version, applied) VALUES (2, now()::text);
CREATE TABLE server_identity (id TEXT PRIMARY KEY);
INSERT INTO server_identity (id) VALUES (gen_random_uuid()::text);
DO $$ BEGIN CREATE ROLE vestrel_team NOLOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END $$;
REVOKE ALL ON records, schema_version, server_identity FROM PUBLIC;
GRANT SELECT ON schema_version, server_identity TO vestrel_team;
GRANT SELECT ON records TO vestrel_team;
GRANT INSERT (uuid, kind, serial, model, customer, happened, summary, body, values_hash, file_name, file, corrects, technician, laptop, recorded, sequence, laptop_id) ON records TO vestrel_team;
GRANT USAGE ON SEQUENCE records_arrival_seq TO vestrel_team;
COMMIT;
