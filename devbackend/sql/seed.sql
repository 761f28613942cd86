-- Sample data: three websites, three people and a few rows in every table.
-- Loaded after schema.sql and again by the test-mode reset. The media rows'
-- files are drawn by the gateway when it finds them missing.

INSERT INTO auth.users (id, email, created_at) VALUES
    ('a0000000-0000-4000-8000-000000000001', 'admin@example.com',  '2025-01-02T09:00:00Z'),
    ('a0000000-0000-4000-8000-000000000002', 'editor@example.com', '2025-01-03T09:00:00Z'),
    ('a0000000-0000-4000-8000-000000000003', 'user@example.com',   '2025-01-04T09:00:00Z');

INSERT INTO public.websites (id, created_at, title, app_icon_url,
    enable_ads, enable_media, enable_podcast_episodes, enable_posts, enable_products, enable_tags,
    enable_newsletter, enable_pages, enable_events, enable_videos, enable_testimonials,
    enable_product_image_card, enable_product_activecampaign_tags, enable_product_external_store,
    enable_stock, enable_product_galleries, enable_product_assets, enable_product_variants, products_url) VALUES
    (1, '2025-01-01T08:00:00Z', 'Harbour Bakery', NULL,
     true, true, true, true, true, true, true, true, true, true, true, true, true, true, true, true, true, true,
     'https://harbour-bakery.example.com/products/'),
    (2, '2025-01-01T08:30:00Z', 'Fern & Field Journal', NULL,
     true, true, true, true, true, true, true, true, true, true, true, true, true, true, true, true, true, true,
     'https://fernfield.example.com/shop/'),
    (3, '2025-01-01T09:00:00Z', 'Quiet Hours Podcast', NULL,
     NULL, true, true, true, false, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
     NULL);

INSERT INTO public.app_users (id, auth_id, created_at, email, first_name, last_name, profile_picture, bio) VALUES
    (1, 'a0000000-0000-4000-8000-000000000001', '2025-01-02T09:00:00Z', 'admin@example.com', 'Ada', 'Marsh', NULL,
     'Runs the **bakery** website and the journal.'),
    (2, 'a0000000-0000-4000-8000-000000000002', '2025-01-03T09:00:00Z', 'editor@example.com', 'Eli', 'Brook', NULL, NULL),
    (3, 'a0000000-0000-4000-8000-000000000003', '2025-01-04T09:00:00Z', 'user@example.com', 'Uma', NULL, NULL, NULL),
    (4, NULL, '2025-02-10T12:00:00Z', 'customer@example.com', 'Cal', 'Reed', NULL, NULL);

INSERT INTO public.media (id, created_at, filename, description, caption, website_id, uploaded_by_user_id) VALUES
    (1, '2025-02-01T10:00:00Z', '1/1738404000000-3f1c2a9e-5b7d-4e21-9a0b-1c2d3e4f5a61.jpg', 'Sourdough loaves on a rack', 'Morning bake', 1, 1),
    (2, '2025-02-01T10:05:00Z', '1/1738404300000-7a2b3c4d-5e6f-4a1b-8c2d-3e4f5a6b7c82.jpg', 'Cinnamon buns', NULL, 1, 1),
    (3, '2025-02-01T10:10:00Z', '1/1738404600000-9b8c7d6e-5f4a-4b3c-9d2e-1f0a9b8c7d93.png', NULL, 'Shop front', 1, 1),
    (4, '2025-02-02T11:00:00Z', '2/1738494000000-1d2e3f4a-5b6c-4d7e-8f9a-0b1c2d3e4fa4.jpg', 'Ferns in morning light', 'Fern study', 2, 1),
    (5, '2025-02-02T11:05:00Z', '2/1738494300000-2e3f4a5b-6c7d-4e8f-9a0b-1c2d3e4f5ab5.png', NULL, NULL, 2, 1),
    (6, '2025-02-03T12:00:00Z', '3/1738584000000-3f4a5b6c-7d8e-4f9a-8b1c-2d3e4f5a6bc6.jpg', 'Studio microphone', NULL, 3, 2),
    (7, '2025-02-03T12:05:00Z', '1/1738584300000-4a5b6c7d-8e9f-4a0b-9c2d-3e4f5a6b7cd7.jpg', 'Portrait of Ada', NULL, 1, 1);

UPDATE public.app_users SET profile_picture = 7 WHERE id = 1;

INSERT INTO public.website_permissions (id, created_at, user_id, website_id, permission_type) VALUES
    (1, '2025-01-05T09:00:00Z', 1, 1, 'admin'),
    (2, '2025-01-05T09:01:00Z', 1, 2, 'admin'),
    (3, '2025-01-05T09:02:00Z', 2, 3, 'admin'),
    (4, '2025-01-05T09:03:00Z', 3, 1, 'user'),
    (5, '2025-01-05T09:04:00Z', 2, 1, 'user');

INSERT INTO public.tags (id, created_at, website_id, tag_name, internal_description, slug, image) VALUES
    (1, '2025-02-05T08:00:00Z', 1, 'Bread', 'Loaves and rolls', 'bread', 1),
    (2, '2025-02-05T08:01:00Z', 1, 'Pastry', NULL, 'pastry', 2),
    (3, '2025-02-05T08:02:00Z', 1, 'Seasonal', NULL, NULL, NULL),
    (4, '2025-02-05T08:03:00Z', 2, 'Botany', 'Plant notes', 'botany', 4),
    (5, '2025-02-05T08:04:00Z', 2, 'Field trips', NULL, 'field-trips', NULL),
    (6, '2025-02-05T08:05:00Z', 3, 'Interviews', NULL, 'interviews', NULL);

INSERT INTO public.app_user_tags (id, created_at, user_id, tag_id, website_id) VALUES
    (1, '2025-02-06T08:00:00Z', 3, 1, 1),
    (2, '2025-02-06T08:00:00Z', 2, 2, 1);

INSERT INTO public.links (id, created_at, title, url, user_id, company_id, voting_nominee_id, icon_url, video_id) VALUES
    (1, '2025-02-07T08:00:00Z', 'Website', 'https://ada.example.com', 1, NULL, NULL, NULL, NULL),
    (2, '2025-02-08T08:00:00Z', 'Mastodon', 'https://social.example.com/@ada', 1, NULL, NULL, 'https://social.example.com/icon.png', NULL),
    (3, '2025-02-09T08:00:00Z', 'Portfolio', 'https://uma.example.com', 3, NULL, NULL, NULL, NULL);

INSERT INTO public.posts (id, slug, created_at, title, edited_at, main_image, excerpt, body, publish_date, draft, website_id, author_id, external_video_url) VALUES
    (1, 'our-first-loaf', '2025-03-01T08:00:00Z', 'Our first loaf', NULL, 1, 'How it all started.',
     E'# Our first loaf\n\nIt was *slightly* burnt.', '2025-03-01T09:00:00Z', false, 1, 1, NULL),
    (2, 'winter-menu', '2025-03-05T08:00:00Z', 'The winter menu', '2025-03-06T10:30:00.123456Z', 2, NULL,
     E'Cinnamon, cardamom and **rye**.\n\n- buns\n- loaves', '2025-03-07T09:00:00Z', true, 1, 1, NULL),
    (3, 'opening-hours', '2025-03-09T08:00:00Z', 'New opening hours', NULL, NULL, NULL,
     'We open at seven from Monday.', '2025-03-10T07:00:00Z', NULL, 1, 1, 'https://video.example.com/watch?v=bake'),
    (4, 'spring-ferns', '2025-03-02T08:00:00Z', 'Spring ferns', NULL, 4, 'Unfurling fronds.',
     'The fiddleheads are out.', '2025-03-03T09:00:00Z', false, 2, 1, NULL),
    (5, 'studio-notes', '2025-03-04T08:00:00Z', 'Studio notes', NULL, 6, NULL,
     'Recording setup for season two.', '2025-03-04T12:00:00Z', false, 3, 2, NULL);

INSERT INTO public.posts_tags (id, post_id, tag_id) VALUES (1, 1, 1), (2, 2, 2), (3, 2, 3), (4, 4, 4);

INSERT INTO public.product_variants (id, created_at, title, description, price, variant_image, website_id, stock) VALUES
    (1, '2025-03-10T08:00:00Z', 'Small', 'Serves two', 6.5, NULL, 1, 12),
    (2, '2025-03-10T08:01:00Z', 'Large', E'Serves six\nSliced on request', NULL, 1, 1, NULL),
    (3, '2025-03-10T08:02:00Z', 'Print A4', NULL, 24, 5, 2, 3);

INSERT INTO public.shipping_options (id, created_at, title, description, price, website_id) VALUES
    (1, '2025-03-11T08:00:00Z', 'Pick-up', 'At the shop counter', 0, 1),
    (2, '2025-03-11T08:01:00Z', 'Courier', 'Same day within the city', 7.5, 1),
    (3, '2025-03-11T08:02:00Z', 'Post', NULL, 4.2, 2);

INSERT INTO public.products (id, slug, created_at, title, website_id, product_type, main_image, page_card_image,
    description, short_description, price_currency, price_amount, external_store_name, external_store_link,
    external_store_price_currency, external_store_price_amount, "order", activecampaign_tags, start_date, end_date,
    meta_title, meta_description, must_select_variant, draft, stock, image_gallery) VALUES
    (1, 'sourdough', '2025-03-12T08:00:00Z', 'Sourdough loaf', 1, 'physical', 1, 3,
     'Slow-fermented over **two days**.', 'Our classic loaf', 'USD', 8.5, NULL, NULL, NULL, NULL, 1, 'bread,classic',
     '2025-03-01T00:00:00Z', NULL, 'Sourdough loaf', 'A slow-fermented loaf', true, false, 20, '{1,2,3}'),
    (2, 'cinnamon-buns', '2025-03-12T08:05:00Z', 'Cinnamon buns (box of 4)', 1, 'physical', 2, NULL,
     NULL, NULL, 'USD', 12, 'Market Hall', 'https://market.example.com/buns', 'USD', '11.99', 2, NULL,
     NULL, NULL, NULL, NULL, false, false, NULL, NULL),
    (3, 'baking-class', '2025-03-12T08:10:00Z', 'Baking class (recording)', 1, 'digital', NULL, NULL,
     NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, true, NULL, '{}'),
    (4, 'fern-print', '2025-03-13T08:00:00Z', 'Fern print', 2, 'physical', 4, NULL,
     'A botanical print.', NULL, 'EUR', 24, NULL, NULL, NULL, NULL, 1, NULL, NULL, NULL, NULL, NULL, NULL, false, 3, '{4,5}');

INSERT INTO public.product_tags (id, product_id, tag_id) VALUES (1, 1, 1), (2, 2, 2), (3, 2, 3), (4, 4, 4);

INSERT INTO public.assets (id, created_at, title, website_id, file, description, external_video_url, custom_order) VALUES
    (1, '2025-03-14T08:00:00Z', 'Recipe card', 1, 3, 'Printable recipe', NULL, 1),
    (2, '2025-03-14T08:01:00Z', 'Class video', 1, NULL, NULL, 'https://video.example.com/watch?v=class', 2),
    (3, '2025-03-14T08:02:00Z', 'Print certificate', 2, NULL, NULL, NULL, NULL);

INSERT INTO public.products_assets (id, created_at, product_id, asset_id) VALUES
    (1, '2025-03-15T08:00:00Z', 3, 2),
    (2, '2025-03-15T08:01:00Z', 1, 1);

INSERT INTO public.products_product_variants (id, product_id, variant_id) VALUES (1, 1, 1), (2, 1, 2), (3, 4, 3);
INSERT INTO public.products_shipping_options (id, product_id, shipping_option_id) VALUES (1, 1, 1), (2, 1, 2), (3, 4, 3);

INSERT INTO public.events (id, slug, created_at, title, start_date, end_date, description, draft, website_id, main_image,
    external_video_url, call_to_action_text, call_to_action_url, posted_by_user_id, is_weekly_news) VALUES
    (1, 'bread-festival', '2025-03-16T08:00:00Z', 'Bread festival', '2025-05-01T10:00:00Z', '2025-05-01T18:00:00Z',
     'Stalls, tastings and a **bake-off**.', false, 1, 1, NULL, 'Get tickets', 'https://tickets.example.com/bread', 1, false),
    (2, 'night-bake', '2025-03-17T08:00:00Z', 'Night bake', '2025-06-12T22:00:00Z', NULL, NULL, true, 1, NULL,
     NULL, NULL, NULL, 1, NULL),
    (3, 'fern-walk', '2025-03-18T08:00:00Z', 'Guided fern walk', '2025-04-20T09:00:00Z', '2025-04-20T12:00:00Z',
     'Meet at the north gate.', false, 2, 4, NULL, NULL, NULL, 1, true);

INSERT INTO public.podcast_episodes (id, slug, created_at, title, episode_number, publish_date, audio_url, video_url,
    image, description, notes, transcript, draft, website_id) VALUES
    (1, 'episode-1', '2025-03-19T08:00:00Z', 'Starting out', 1, '2025-03-20T06:00:00Z',
     'https://audio.example.com/qh/1.mp3', NULL, 6, 'Why quiet hours matter.', 'Links: none yet.', NULL, false, 3),
    (2, 'episode-2', '2025-03-26T08:00:00Z', 'Morning routines', 2, '2025-03-27T06:00:00Z',
     'https://audio.example.com/qh/2.mp3', 'https://video.example.com/qh/2', NULL, NULL, NULL, 'Hello and welcome.', true, 3),
    (3, 'bakery-sounds', '2025-03-21T08:00:00Z', 'Sounds of the bakery', 1, '2025-03-22T06:00:00Z',
     NULL, NULL, 2, NULL, NULL, NULL, false, 1);

INSERT INTO public.testimonials (id, created_at, website_id, for_product, for_product_variant, the_testimonial,
    before_photo, after_photo, before_after_orientation, single_photo, video_url, video_orientation,
    first_name, last_name, company_name, date, draft) VALUES
    (1, '2025-03-23T08:00:00Z', 1, 1, 1, 'The best sourdough in town.', NULL, NULL, NULL, 1, NULL, NULL,
     'Jo', 'Park', 'Park Cafe', '2025-03-20T00:00:00Z', false),
    (2, '2025-03-23T08:05:00Z', 1, NULL, NULL, NULL, 2, 3, 'horizontal', NULL, 'https://video.example.com/t/2',
     'landscape', NULL, NULL, NULL, NULL, NULL),
    (3, '2025-03-23T08:10:00Z', 2, 4, NULL, 'Beautiful print, fast delivery.', NULL, NULL, NULL, NULL, NULL, NULL,
     'Sam', NULL, NULL, '2025-03-21T10:00:00Z', false);

INSERT INTO public.orders (id, website_id, created_at, user_id, product_id, product_variant_id, amount_paid,
    stripe_payment_intent_id, stripe_customer_id, payment_status, stripe_subscription_id, address_line_1, address_line_2,
    address_city, address_state, address_postal_code, address_country, shipping_option, customer_email) VALUES
    (1, 1, '2025-03-24T08:00:00Z', 4, 1, 1, 15, 'pi_3Example0001', 'cus_Example0001', 'succeeded', NULL,
     '12 Quay Street', 'Flat 2', 'Portsmouth', 'Hampshire', 'PO1 2AB', 'GB', 2, 'customer@example.com'),
    (2, 1, '2025-03-25T08:00:00Z', 3, 2, NULL, 12, 'pi_3Example0002', NULL, 'pending', NULL,
     NULL, NULL, NULL, NULL, NULL, NULL, 1, NULL),
    (3, 2, '2025-03-26T08:00:00Z', 4, 4, 3, 28.2, 'pi_3Example0003', 'cus_Example0001', 'failed', NULL,
     '4 Fern Row', NULL, 'Leeds', NULL, 'LS1 4AA', 'GB', 3, 'customer@example.com');

INSERT INTO public.document_locks (id, created_at, website_id, document_type, document_id, locked_by_user_id, locked_at, last_heartbeat) VALUES
    (1, '2025-03-27T08:00:00Z', 1, 'post', 2, 1, '2025-03-27T08:00:00.250Z', '2025-03-27T08:10:00.500Z'),
    (2, '2025-03-27T08:00:00Z', 1, 'product', 1, 2, '2025-03-27T09:00:00Z', '2025-03-27T09:05:00Z');

-- Explicit ids above; new rows continue after them.
DO $$
DECLARE t text;
BEGIN
    FOR t IN SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
             WHERE n.nspname = 'public' AND c.relkind = 'r' LOOP
        EXECUTE format('SELECT setval(pg_get_serial_sequence(%L, ''id''), coalesce((SELECT max(id) FROM public.%I), 0) + 1, false)',
                       'public.' || t, t);
    END LOOP;
END $$;
