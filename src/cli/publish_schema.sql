-- The head office's copy of every site's records, written by `korvane publish`.
--
-- Each section below is one migration, applied in order by `korvane publish --init-schema`
-- inside one transaction; the highest number applied is kept in korvane.schema_version. A new
-- version of the schema is a new section at the end: sections already applied never change.
--
-- Every row is keyed by the site's id (the id of the site's record in its program) and the
-- program's own id of the record. row_hash is what the publishing program last wrote for the
-- row, so that a later publish sends only rows whose content changed.
--
-- The publishing role needs SELECT, INSERT, UPDATE and DELETE on the tables and nothing else;
-- the head office reads the views.

-- migration 1
CREATE SCHEMA IF NOT EXISTS korvane;

CREATE TABLE korvane.schema_version (
    version integer NOT NULL
);

CREATE TABLE korvane.sites (
    site_id text PRIMARY KEY,
    company text NOT NULL,
    name text NOT NULL,
    address text NOT NULL,
    wcf_offset double precision NOT NULL,
    row_hash bigint NOT NULL
);

CREATE TABLE korvane.tanks (
    site_id text NOT NULL REFERENCES korvane.sites ON DELETE CASCADE,
    tank_id text NOT NULL,
    name text NOT NULL,
    capacity_mt double precision,
    dead_stock_mt double precision NOT NULL,
    sort_order bigint NOT NULL,
    row_hash bigint NOT NULL,
    PRIMARY KEY (site_id, tank_id)
);

-- Every reading, the deleted ones included (deleted, with when and why), with the values entered
-- and the figures the program computes from them.
CREATE TABLE korvane.readings (
    site_id text NOT NULL,
    reading_id text NOT NULL,
    tank_id text NOT NULL,
    at timestamp NOT NULL,
    dip_mm bigint NOT NULL,
    temp_c double precision NOT NULL,
    density_kg_m3 double precision NOT NULL,
    volume_l double precision NOT NULL,
    wcf_offset double precision NOT NULL,
    tag text NOT NULL,
    created_at timestamp NOT NULL,
    edited_at timestamp,
    edit_reason text NOT NULL,
    deleted boolean NOT NULL,
    deleted_at timestamp,
    delete_reason text,
    density15_kg_m3 double precision,
    vcf double precision,
    net_volume_l double precision,
    wcf double precision,
    mass_mt double precision,
    usable_mt double precision,
    row_hash bigint NOT NULL,
    PRIMARY KEY (site_id, reading_id),
    FOREIGN KEY (site_id, tank_id) REFERENCES korvane.tanks ON DELETE CASCADE
);
CREATE INDEX readings_by_time ON korvane.readings (site_id, tank_id, at);

-- What each reading held before each of its corrections, oldest first (version 1), and for a
-- deleted reading last the state it was deleted in.
CREATE TABLE korvane.reading_versions (
    site_id text NOT NULL,
    reading_id text NOT NULL,
    version integer NOT NULL,
    at timestamp NOT NULL,
    dip_mm bigint NOT NULL,
    temp_c double precision NOT NULL,
    density_kg_m3 double precision NOT NULL,
    volume_l double precision NOT NULL,
    wcf_offset double precision NOT NULL,
    created_at timestamp NOT NULL,
    edited_at timestamp,
    edit_reason text NOT NULL,
    replaced_at timestamp NOT NULL,
    reason text NOT NULL,
    deleted boolean NOT NULL,
    density15_kg_m3 double precision,
    vcf double precision,
    net_volume_l double precision,
    wcf double precision,
    mass_mt double precision,
    usable_mt double precision,
    row_hash bigint NOT NULL,
    PRIMARY KEY (site_id, reading_id, version),
    FOREIGN KEY (site_id, reading_id) REFERENCES korvane.readings ON DELETE CASCADE
);

-- Receipts and transfers; quantity_mt counts positive in the expected direction, difference_mt
-- is the measured quantity less the document's.
CREATE TABLE korvane.receipts (
    site_id text NOT NULL,
    receipt_id text NOT NULL,
    tank_id text NOT NULL,
    kind text NOT NULL CHECK (kind IN ('receipt', 'transfer')),
    before_reading_id text NOT NULL,
    after_reading_id text NOT NULL,
    party text NOT NULL,
    carrier text NOT NULL,
    reference text NOT NULL,
    form_no text NOT NULL,
    document_mt double precision,
    note text NOT NULL,
    created_at timestamp NOT NULL,
    quantity_mt double precision,
    difference_mt double precision,
    row_hash bigint NOT NULL,
    PRIMARY KEY (site_id, receipt_id),
    FOREIGN KEY (site_id, tank_id) REFERENCES korvane.tanks ON DELETE CASCADE
);

-- The stock of each tank at the end of each day, as the daily stock report counts it: the
-- reading in force (the day's latest, or carried from an earlier day).
CREATE TABLE korvane.tank_days (
    site_id text NOT NULL,
    tank_id text NOT NULL,
    day date NOT NULL,
    reading_id text,
    mass_mt double precision,
    usable_mt double precision,
    carried boolean NOT NULL,
    PRIMARY KEY (site_id, tank_id, day),
    FOREIGN KEY (site_id, tank_id) REFERENCES korvane.tanks ON DELETE CASCADE
);
CREATE INDEX tank_days_by_day ON korvane.tank_days (site_id, day);

-- For the large tables, the sum of the row hashes and the count of rows of each group of rows (a
-- tank's readings of one month), as the last publish wrote them: a publish asks for the rows of
-- only those groups whose sums differ from its own.
CREATE TABLE korvane.publish_digests (
    site_id text NOT NULL REFERENCES korvane.sites ON DELETE CASCADE,
    table_name text NOT NULL,
    group_key text NOT NULL,
    row_count bigint NOT NULL,
    digest bigint NOT NULL,
    PRIMARY KEY (site_id, table_name, group_key)
);

CREATE TABLE korvane.publish_log (
    site_id text NOT NULL REFERENCES korvane.sites ON DELETE CASCADE,
    published_at timestamptz NOT NULL DEFAULT now(),
    rows_changed bigint NOT NULL
);

CREATE VIEW korvane.daily_stock AS
SELECT CASE WHEN btrim(s.name) <> '' THEN s.name ELSE s.company END AS site_name,
       t.name AS tank_name,
       d.day,
       d.mass_mt,
       d.usable_mt,
       d.carried
FROM korvane.tank_days d
JOIN korvane.tanks t USING (site_id, tank_id)
JOIN korvane.sites s USING (site_id);

CREATE VIEW korvane.latest_stock AS
SELECT CASE WHEN btrim(s.name) <> '' THEN s.name ELSE s.company END AS site_name,
       t.name AS tank_name,
       d.day,
       d.mass_mt,
       d.usable_mt,
       d.carried
FROM (SELECT DISTINCT ON (site_id, tank_id) *
      FROM korvane.tank_days
      ORDER BY site_id, tank_id, day DESC) d
JOIN korvane.tanks t USING (site_id, tank_id)
JOIN korvane.sites s USING (site_id);
